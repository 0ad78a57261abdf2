// Everything of the window layer in one include.
#pragma once

#include <win/clipboard.h>
#include <win/display.h>
#include <win/gdi.h>
#include <win/gdi_object.h>
#include <win/global_memory.h>
#include <win/hooks.h>
#include <win/icon.h>
#include <win/imm.h>
#include <win/input.h>
#include <win/message_loop.h>
#include <win/messages.h>
#include <win/paint.h>
#include <win/rect.h>
#include <win/shell.h>
#include <win/system.h>
#include <win/window.h>
#include <win/windows.h>
