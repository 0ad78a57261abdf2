// Everything of the core library in one include.
#pragma once

#include <merix/cipher.h>
#include <merix/config.h>
#include <merix/lang.h>
#include <merix/log.h>
#include <merix/netmodule.h>
#include <merix/numbers.h>
#include <merix/package_header.h>
#include <merix/paths.h>
#include <merix/text.h>
