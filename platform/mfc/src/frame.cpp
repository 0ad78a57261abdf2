/*
 * Creates frame windows and ties the object's life to the window's: closing destroys the window,
 * after which the object deletes itself.
 */
#include <mfc/frame.h>

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCWSTR,
                       DWORD exStyle, void*) {
  if (!className)
    className = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW));
  // CW_USEDEFAULT on the left leaves the size to the system as well; right and bottom then have no
  // effect.
  const bool byDefault = rect.left == CW_USEDEFAULT;
  return CreateEx(exStyle, className, title, style, rect.left, rect.top,
                  byDefault ? CW_USEDEFAULT : rect.right - rect.left, byDefault ? 0 : rect.bottom - rect.top,
                  parent ? parent->m_hWnd : nullptr, nullptr);
}

// The frame must therefore come from new, and nobody may use it after its window is destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnClose() { DestroyWindow(); }
