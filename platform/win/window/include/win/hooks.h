// The one hook the application framework needs: WH_CBT's HCBT_CREATEWND, called on the creating
// thread after the window exists and before its first message.
#pragma once

#include <win/types.h>

typedef struct HHOOK__* HHOOK;
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_CBT = 5;
constexpr int HCBT_CREATEWND = 3;

// Only WH_CBT on the calling thread (threadId 0 or the caller's id).
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

struct CBT_CREATEWNDW {
  struct CREATESTRUCTW* lpcs;
  HWND hwndInsertAfter;
};
