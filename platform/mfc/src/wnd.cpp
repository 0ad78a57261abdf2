/*
 * Covers a window's life from creation through message dispatch to teardown. CreateEx brackets the
 * system call with AfxBeginCreate and AfxEndCreate, so the creation hook can bind the object
 * before the first messages arrive. WindowProc then tries the message maps and leaves the rest to
 * DefWindowProc. OnNcDestroy undoes the binding and calls PostNcDestroy, which may delete the
 * object, so members are off limits after any call that can destroy the window.
 */
#include "wnd_internal.h"

#include <mfc/app.h>
#include <win/common_dialogs.h>
#include <win/controls.h>

CWnd::CWnd() = default;

// An object that goes before its window takes the window with it.
CWnd::~CWnd() {
  // The map check spares windows that a temporary object merely refers to. Virtual calls made
  // during this destruction reach CWnd's versions, so handlers and PostNcDestroy of derived
  // classes no longer run.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  // The structure lists height before width and y before x, the reverse of the parameters.
  CREATESTRUCT cs{param,      nullptr,   idOrMenu, parent, height, width, y, x, static_cast<LONG>(style),
                  windowName, className, exStyle};
  if (!PreCreateWindow(cs)) return FALSE;
  // Chosen after PreCreateWindow, so an override can still supply a class.
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  AfxBeginCreate(this);
  const HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                      cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxEndCreate();
  // On failure the object may be gone already (PostNcDestroy of a frame deletes it).
  return hwnd ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  // For a child window the menu argument carries the control's id.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Searches from the most derived class towards CWnd and stops at the first match, so a derived
// entry hides a base one. An entry without a handler ends each table.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->handler; ++e) {
      // Registered messages are compared through a pointer, and a number still 0 must not match
      // WM_NULL. For WM_COMMAND the low word is the id and the high word the code: wParam
      // 0x00010005 fits id 5 with code 1.
      const bool hit = e->registered              ? *e->registered == message && message != 0
                       : e->message == WM_COMMAND ? message == WM_COMMAND && LOWORD(wParam) == e->id &&
                                                        (e->code == AFX_ANY_NOTIFICATION || HIWORD(wParam) == e->code)
                                                  : e->message == message;
      if (!hit) continue;
      // The handler may delete the object: nothing of it is touched afterwards.
      *result = e->handler(this, wParam, lParam);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window keeps its built-in behaviour by way of its original procedure.
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it was received, so changing a handler's by-value parameters has no
// effect here. Outside a message it returns 0.
LRESULT CWnd::Default() {
  const MSG* m = AfxCurrentMessage();
  return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

void CWnd::PostNcDestroy() {}

void CWnd::OnNcDestroy() {
  CWinThread* thread = AfxGetThread();
  // Clearing the pointer keeps AfxGetMainWnd from returning an object that may soon be deleted.
  if (thread && thread->m_pMainWnd == this) {
    AfxPostQuitMessage(0);
    thread->m_pMainWnd = nullptr;
  }
  // Default handling comes first because it still needs m_hWnd and m_pfnSuper, which the next
  // steps clear.
  Default();
  if (m_pfnSuper) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
  }
  Detach();
  PostNcDestroy();
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // A null insertAfter equals HWND_TOP, which puts the window at the top unless flags include
  // SWP_NOZORDER.
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

std::wstring CWnd::GetWindowText() const {
  // One extra character leaves room for the closing null: a text of 5 needs 6, and the resize then
  // drops the null.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

namespace {

BOOL ModifyBits(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD bits = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, index));
  // Removal precedes addition, so a bit in both masks ends up set: 6 with remove 2 and add 1 gives
  // 5.
  const DWORD next = (bits & ~remove) | add;
  if (next == bits) return FALSE;
  ::SetWindowLongPtrW(hwnd, index, next);
  // Changed frame styles show only after a call with SWP_FRAMECHANGED, which the caller passes in
  // flags. The zero position and size are ignored.
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ModifyBits(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyBits(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  HWND around = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
  // A hidden or absent owner gives no useful place, so the desktop is used.
  if (!around || !::IsWindowVisible(around)) around = ::GetDesktopWindow();
  CRect outer, self;
  ::GetWindowRect(around, &outer);
  ::GetWindowRect(m_hWnd, &self);
  ::SetWindowPos(m_hWnd, nullptr, outer.left + (outer.Width() - self.Width()) / 2,
                 outer.top + (outer.Height() - self.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL AfxPreTranslateChain(MSG* msg) {
  // Goes from the innermost window outwards until one object takes the message. Only permanent
  // objects are asked, and a thread message without a window reaches none.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h))
    if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
  return FALSE;
}

CWnd* CWnd::GetDlgItem(int id) const {
  const HWND item = ::GetDlgItem(m_hWnd, id);
  return item ? FromHandle(item) : nullptr;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) { return ::MessageBoxW(m_hWnd, text, caption, type); }
