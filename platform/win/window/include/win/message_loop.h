// Per-thread message queues. Retrieval order: sent messages (handled at once), posted messages,
// WM_QUIT, input from the display, WM_PAINT, WM_TIMER, background messages. Loops nest freely.
#pragma once

#include <win/messages.h>
#include <win/types.h>

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// Safe from any thread; FALSE (last error ERROR_INVALID_WINDOW_HANDLE) when the window is gone.
// Messages still queued for a window that is destroyed are dropped.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// This layer's own: posted work that comes after input, paint and due timers, for work done in
// slices, each posting the next, that must not keep the window from answering meanwhile.
BOOL PostBackgroundMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the procedure at once on its own thread; from another thread the caller waits (and keeps
// answering messages sent to itself). 0 when the window is gone.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// 0 on WM_QUIT, -1 on a bad window filter, else nonzero.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Characters come from the display already, so there is nothing to translate; always FALSE.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Waits until the queue has something to retrieve.
BOOL WaitMessage();
DWORD GetMessageTime();

// Unique per name (case-insensitive), 0xC000 to 0xFFFF, the same for every thread.
UINT RegisterWindowMessageW(LPCWSTR name);

// Timers run on the drivable clock (GetTickCount64): moving the clock makes them due.
// A window timer is replaced when its id is set again. Without a window the id is chosen here.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
