// Window messages of the seat client's windows.
#pragma once

#include <win/types.h>

constexpr UINT WM_SEAT_TRAY =
    3001;  // tray mouse messages; lParam 1 call window closed, 2 chat refreshed or closed, 3 chat shown
constexpr UINT WM_SEAT_AFTER_CREATE = 3002;   // the main frame exists
constexpr UINT WM_SEAT_OPEN_CHAT = 3003;      // the call window's message button
constexpr UINT WM_SEAT_MAKE_CHAT = 3004;      // the call window shows: the chat window is made, hidden
constexpr UINT WM_SEAT_CHAT_REFRESH = 10005;  // the chat store changed: the chat window refills its list

// From the seat's threads to the main frame, which owns the windows.
constexpr UINT WM_SEAT_FRONTDESK = 3010;  // a front-desk message was stored
constexpr UINT WM_SEAT_SETTINGS = 3011;   // settings arrived: wParam chat allowed, lParam the call interval
constexpr UINT WM_SEAT_LINK = 3012;       // wParam 1 connected, 0 not

constexpr LPARAM kTrayCallClosed = 1, kTrayChatRefreshed = 2, kTrayChatShown = 3;

constexpr UINT kConnectedIcon = 128, kDisconnectedIcon = 129;
