// What the framework's sources share.
#pragma once

#include <mfc/wnd.h>

#include <utility>

LRESULT AfxCreateHook(int code, WPARAM wParam, LPARAM lParam);
// Binds the next window this thread creates to the object.
void AfxBeginCreate(CWnd* wnd);
void AfxEndCreate();
const MSG* AfxCurrentMessage();
// Offers the message to the objects of its window and the windows above it.
BOOL AfxPreTranslateChain(MSG* msg);
