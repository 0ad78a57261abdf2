// The application framework subset: application object, windows with message maps, frames,
// dialogs and device-context wrappers.
#pragma once

#include <mfc/app.h>
#include <mfc/dc.h>
#include <mfc/dialog.h>
#include <mfc/file_dialog.h>
#include <mfc/frame.h>
#include <mfc/msgmap.h>
#include <mfc/types.h>
#include <mfc/wnd.h>
