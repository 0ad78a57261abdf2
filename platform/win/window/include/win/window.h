// Windows: classes, creation and destruction, geometry, visibility, z-order and attributes.
// A window belongs to the thread that created it; its procedure runs on that thread.
// The client area of every window is its whole window rectangle (no system frame is drawn).
#pragma once

#include <win/messages.h>
#include <win/rect.h>
#include <win/types.h>

// Declares a Win32-style window interface: style and command constants, the records that calls and
// messages carry, and functions that act on a window through its handle. A program registers a
// class that pairs a name with a WNDPROC, creates windows from that name, then moves, shows and
// queries them by handle. The procedure answers the messages it cares about and passes the rest to
// DefWindowProcW. Failure comes back in the return value, such as a zero ATOM from registration.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, one of which is WS_BORDER (0x00800000). A test for a caption must compare the masked
// style with WS_CAPTION itself, since a nonzero result can mean a border alone.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum of caption, system menu, thick frame, minimize box and maximize box: 0x00C00000 +
// 0x00080000 + 0x00040000 + 0x00020000 + 0x00010000.
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Extended styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// The lowest int, so it cannot be mistaken for a real position, not even a negative one on a
// monitor left of the main one.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Registration does not look at cbSize and does not keep the two extra byte counts, which
// GetClassInfoExW reports as 0. That function fills the record by position, so a change in field
// order has to be made there too.
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

// The older form without cbSize and hIconSm; a class registered through it has a null small icon.
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

typedef WORD ATOM;

// Height comes before width and y before x, the reverse of CreateWindowExW's arguments, so filling
// this by position in argument order would swap them.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;
typedef CREATESTRUCTW CREATESTRUCT;
typedef CREATESTRUCTW* LPCREATESTRUCT;

// Travels as a pointer in the lParam of WM_WINDOWPOSCHANGED, from which DefWindowProcW hands it to
// SendMoveAndSize.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// SetWindowPos.
#define HWND_TOP (reinterpret_cast<HWND>(0))
// These markers share the type of real handles, so they must not be dereferenced or looked up as
// windows. HWND_TOP equals a null handle: passing null as insertAfter asks for the top, and
// SWP_NOZORDER is what leaves the order alone.
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
// The SWP_NO flags name what to leave out, so flags of 0 ask for the move, the resize, the
// restacking and the activation together.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
// The same value as SW_SHOWNORMAL, so a switch cannot list both. The SW_ values are commands and
// not bits: 1 | 2 would give 3, which is SW_SHOWMAXIMIZED.
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Get/SetWindowLongPtr.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// GetWindow.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

ATOM RegisterClassExW(const WNDCLASSEXW* cls);
ATOM RegisterClassW(const WNDCLASSW* cls);
// The instance plays no part in the lookup; class names are shared by the whole process.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// The lpszClassName written to out is the caller's own className pointer, so it lasts only as long
// as that string.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out);

// A WS_CHILD window lives inside its parent; any other parent argument is the owner.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Only the owning thread may destroy a window. Owned windows go first; WM_DESTROY reaches the
// window before its children, WM_NCDESTROY after them.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
// Narrows the value to LONG. Styles fit, but a pointer such as GWLP_USERDATA or GWLP_WNDPROC needs
// the Ptr form wherever LONG is smaller than a pointer.
inline LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
inline LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND hwnd);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity);

HWND GetParent(HWND hwnd);  // the parent of a child window, else the owner
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDesktopWindow();
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR title);
HWND WindowFromPoint(POINT screen);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
BOOL IsChild(HWND parent, HWND hwnd);

BOOL GetWindowRect(HWND hwnd, LPRECT rc);  // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rc);  // 0, 0, width, height
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);  // visible itself and every parent
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

typedef struct HDWP__* HDWP;
// Batch use runs Begin, then Defer for each window, then End. Pass on the handle that the last
// DeferWindowPos returned, as it may differ from the one before.
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

// The window's visible shape; the window takes ownership of the region.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
