// Message maps: each window class lists the messages it handles; a message that no class of the
// chain lists goes to the default handling. Entries are written with the macros below, exactly
// as with the framework this stands in for:
//
//   BEGIN_MESSAGE_MAP(CMyFrame, CFrameWnd)
//     ON_WM_CREATE()
//     ON_MESSAGE(WM_USER + 1, &CMyFrame::OnMine)
//   END_MESSAGE_MAP()
#pragma once

#include <mfc/types.h>
#include <win/user.h>

class CWnd;
class CDC;

#define afx_msg

constexpr UINT AFX_ANY_NOTIFICATION = 0xFFFFFFFF;

struct AFX_MSGMAP_ENTRY {
  UINT message;            // 0 ends the table
  UINT id;                 // WM_COMMAND: the command id
  const UINT* registered;  // ON_REGISTERED_MESSAGE: where the registered number is kept
  LRESULT (*handler)(CWnd* wnd, WPARAM wParam, LPARAM lParam);
  UINT code = AFX_ANY_NOTIFICATION;  // WM_COMMAND: the control's notification code
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*base)();
  const AFX_MSGMAP_ENTRY* entries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                        \
  { 0, 0, nullptr, nullptr }                                                     \
  }                                                                              \
  ;                                                                              \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &map;                                                                   \
  }

#define AFX_HANDLER(...)                                   \
  [](CWnd* wnd, WPARAM wParam, LPARAM lParam) -> LRESULT { \
    auto* self = static_cast<ThisClass*>(wnd);             \
    (void)self, (void)wParam, (void)lParam;                \
    __VA_ARGS__                                            \
  }

#define AFX_POINT_OF(lp) CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))
#define AFX_WND_OF(wp) CWnd::FromHandle(reinterpret_cast<HWND>(wp))

#define ON_MESSAGE(msg, fn)                                               \
  { msg, 0, nullptr, AFX_HANDLER(return (self->*(fn))(wParam, lParam);) } \
  ,
#define ON_REGISTERED_MESSAGE(var, fn)                                           \
  { 0xFFFFFFFFu, 0, &(var), AFX_HANDLER(return (self->*(fn))(wParam, lParam);) } \
  ,
#define ON_COMMAND(cmd, fn)                                                                \
  { WM_COMMAND, static_cast<UINT>(cmd), nullptr, AFX_HANDLER((self->*(fn))(); return 0;) } \
  ,
#define ON_CONTROL(code, id, fn)                                                                                   \
  { WM_COMMAND, static_cast<UINT>(id), nullptr, AFX_HANDLER((self->*(fn))(); return 0;), static_cast<UINT>(code) } \
  ,
#define ON_BN_CLICKED(id, fn) ON_CONTROL(0, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(1, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(0x0300, id, fn)

#define ON_WM_CREATE()                                                                                     \
  { WM_CREATE, 0, nullptr, AFX_HANDLER(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));) } \
  ,
#define ON_WM_DESTROY()                                                 \
  { WM_DESTROY, 0, nullptr, AFX_HANDLER(self->OnDestroy(); return 0;) } \
  ,
#define ON_WM_NCDESTROY()                                                   \
  { WM_NCDESTROY, 0, nullptr, AFX_HANDLER(self->OnNcDestroy(); return 0;) } \
  ,
#define ON_WM_CLOSE()                                               \
  { WM_CLOSE, 0, nullptr, AFX_HANDLER(self->OnClose(); return 0;) } \
  ,
#define ON_WM_SIZE()                                                                                                \
  {                                                                                                                 \
    WM_SIZE, 0, nullptr,                                                                                            \
        AFX_HANDLER(self->OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;) \
  }                                                                                                                 \
  ,
#define ON_WM_MOVE()                                                                                        \
  { WM_MOVE, 0, nullptr, AFX_HANDLER(self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;) } \
  ,
#define ON_WM_PAINT()                                               \
  { WM_PAINT, 0, nullptr, AFX_HANDLER(self->OnPaint(); return 0;) } \
  ,
#define ON_WM_ERASEBKGND()                                                                                           \
  { WM_ERASEBKGND, 0, nullptr, AFX_HANDLER(CDC dc(reinterpret_cast<HDC>(wParam)); return self->OnEraseBkgnd(&dc);) } \
  ,
#define ON_WM_TIMER()                                                                            \
  { WM_TIMER, 0, nullptr, AFX_HANDLER(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;) } \
  ,
#define ON_WM_SHOWWINDOW()                                                                               \
  {                                                                                                      \
    WM_SHOWWINDOW, 0, nullptr,                                                                           \
        AFX_HANDLER(self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;) \
  }                                                                                                      \
  ,
#define ON_WM_WINDOWPOSCHANGING()                                                               \
  {                                                                                             \
    WM_WINDOWPOSCHANGING, 0, nullptr,                                                           \
        AFX_HANDLER(self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); return 0;) \
  }                                                                                             \
  ,
#define ON_WM_WINDOWPOSCHANGED()                                                               \
  {                                                                                            \
    WM_WINDOWPOSCHANGED, 0, nullptr,                                                           \
        AFX_HANDLER(self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); return 0;) \
  }                                                                                            \
  ,
#define ON_WM_GETMINMAXINFO()                                                                                          \
  {                                                                                                                    \
    WM_GETMINMAXINFO, 0, nullptr, AFX_HANDLER(self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;) \
  }                                                                                                                    \
  ,
#define ON_WM_NCCALCSIZE()                                                                                       \
  {                                                                                                              \
    WM_NCCALCSIZE, 0, nullptr,                                                                                   \
        AFX_HANDLER(self->OnNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)); \
                    return 0;)                                                                                   \
  }                                                                                                              \
  ,
#define ON_WM_NCHITTEST()                                                                    \
  { WM_NCHITTEST, 0, nullptr, AFX_HANDLER(return self->OnNcHitTest(AFX_POINT_OF(lParam));) } \
  ,
#define ON_WM_SETCURSOR()                                                                                \
  {                                                                                                      \
    WM_SETCURSOR, 0, nullptr,                                                                            \
        AFX_HANDLER(return self->OnSetCursor(AFX_WND_OF(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)), \
                                             HIWORD(static_cast<DWORD_PTR>(lParam)));)                   \
  }                                                                                                      \
  ,
#define AFX_MOUSE_ENTRY(msg, fn)                                                                         \
  { msg, 0, nullptr, AFX_HANDLER(self->fn(static_cast<UINT>(wParam), AFX_POINT_OF(lParam)); return 0;) } \
  ,
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSELEAVE()                                                    \
  { WM_MOUSELEAVE, 0, nullptr, AFX_HANDLER(self->OnMouseLeave(); return 0;) } \
  ,
#define ON_WM_MOUSEWHEEL()                                                                                 \
  {                                                                                                        \
    WM_MOUSEWHEEL, 0, nullptr,                                                                             \
        AFX_HANDLER(return self->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), \
                                              AFX_POINT_OF(lParam));)                                      \
  }                                                                                                        \
  ,
#define AFX_KEY_ENTRY(msg, fn)                                                                  \
  {                                                                                             \
    msg, 0, nullptr,                                                                            \
        AFX_HANDLER(self->fn(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)), \
                             HIWORD(static_cast<DWORD_PTR>(lParam)));                           \
                    return 0;)                                                                  \
  }                                                                                             \
  ,
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SETFOCUS()                                                                    \
  { WM_SETFOCUS, 0, nullptr, AFX_HANDLER(self->OnSetFocus(AFX_WND_OF(wParam)); return 0;) } \
  ,
#define ON_WM_KILLFOCUS()                                                                     \
  { WM_KILLFOCUS, 0, nullptr, AFX_HANDLER(self->OnKillFocus(AFX_WND_OF(wParam)); return 0;) } \
  ,
#define ON_WM_ACTIVATE()                                                                                        \
  {                                                                                                             \
    WM_ACTIVATE, 0, nullptr,                                                                                    \
        AFX_HANDLER(                                                                                            \
            self->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)); \
            return 0;)                                                                                          \
  }                                                                                                             \
  ,
#define ON_WM_SYSCOMMAND()                                                                                     \
  { WM_SYSCOMMAND, 0, nullptr, AFX_HANDLER(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;) } \
  ,
