// The common controls' tooltip class: a small topmost pop-up that shows a tool's text when the
// pointer rests over the tool's rectangle. The owner passes its mouse messages on with
// TTM_RELAYEVENT; the tip shows after the initial delay, hides after the auto-pop delay, when the
// pointer leaves the tool, at a click, and while it is deactivated. Registered with the other
// standard controls by InitCommonControlsEx. The tip window's text is the text it shows.
#pragma once

#include <win/controls.h>

constexpr const wchar_t* TOOLTIPS_CLASSW = L"tooltips_class32";

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;  // none are read
  HWND hwnd;    // the window whose client rectangle holds the tool
  UINT_PTR uId;
  RECT rect;  // in hwnd's client coordinates
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
};

// Messages.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;      // wParam: TRUE shows tips, FALSE hides them
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;  // wParam: TTDT_*; lParam: milliseconds, -1 the default
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;    // lParam: the owner's MSG
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;  // wParam: COLORREF
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;  // a tool added again under its window and id replaces the old one
constexpr UINT TTM_DELTOOLW = WM_USER + 51;

// Delays of TTM_SETDELAYTIME. Automatic sets the initial delay to the time, auto-pop to ten times it.
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;
