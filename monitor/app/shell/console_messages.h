// Window messages of the console: the numbers its windows share, and the private ones through
// which workers hand their results to the user-interface thread.
#pragma once

#include <win/messages.h>

constexpr UINT WM_SHOW_EVASION = 1353;    // the fee-evasion alert was clicked
constexpr UINT WM_SHOW_CALLS = 1354;      // the seat-call alert was clicked
constexpr UINT WM_CHAT_NOTIFY = 1355;     // to a chat window: 0 reload, 1 show, 2 the seat is gone
constexpr UINT WM_EVASION_UPDATE = 1356;  // the fee-evasion lists changed
constexpr UINT WM_TRAY_NOTIFY = 3001;     // the notification-area icon
constexpr UINT WM_SHOW_MAIN_WINDOW = 3002;

// Posted by workers to the main frame; they carry values only, never pointers, so a message
// dropped with a closing window leaks nothing.
constexpr UINT WM_NET_INBOX = WM_APP + 1;         // packages wait in the main view's inbox
constexpr UINT WM_VOICE_LINK_STATE = WM_APP + 2;  // wParam: the voice service is reachable
constexpr UINT WM_VOICE_END_STATE = WM_APP + 3;   // wParam: up; lParam: the voice end's IPv4
constexpr UINT WM_CHARGE_STATE = WM_APP + 4;      // wParam: the billing agent's state byte
constexpr UINT WM_PRUNE_CALLS = WM_APP + 5;       // weekly trim of the seat-call records
constexpr UINT WM_LOGON_VERDICT = WM_APP + 6;     // to the logon dialog: wParam attempt

// Requests raised by the pages and windows to the main view.
constexpr int REQ_CHAT_MSG = 1230;
constexpr int REQ_PLAY_TEXT = 20000;
constexpr int REQ_CALL_VOICE = 20001;
constexpr int REQ_NULLHOST_CAST = 20002;
constexpr int REQ_DEL_TEXT_VOICE = 20003;
