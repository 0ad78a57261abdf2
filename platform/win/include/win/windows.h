// Everything of the non-window Win32 layer in one include.
#pragma once

#include <win/clock.h>
#include <win/error.h>
#include <win/file.h>
#include <win/format.h>
#include <win/mapping.h>
#include <win/path.h>
#include <win/sync.h>
#include <win/thread.h>
#include <win/types.h>
#include <win/unicode.h>
