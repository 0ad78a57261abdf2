#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/frame.h>
#include <ui/frame_shadow.h>
#include <ui/skin.h>

UIFrameShadow::UIFrameShadow() : m_image(LoadSkinImage(L"shadow.png")) {}

UIFrameShadow::~UIFrameShadow() { delete m_image; }

void UIFrameShadow::Destroy() {
  UIView::Destroy();
  delete m_image;
  m_image = nullptr;
  m_canvas.reset();
}

BEGIN_MESSAGE_MAP(UIFrameShadow, CFrameWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_UI_REDRAW, &UIFrameShadow::OnRedrawMessage)
END_MESSAGE_MAP()

int UIFrameShadow::OnCreate(LPCREATESTRUCT) {
  ::PostMessageW(m_hWnd, WM_UI_REDRAW, 0, 0);
  return 0;
}

// The picture depends on the size alone: a move, which the frame's moves bring, keeps it.
void UIFrameShadow::OnSize(UINT, int width, int height) {
  SetRect(0, 0, width, height);
  if (!m_canvas || m_canvas->GetWidth() != width || m_canvas->GetHeight() != height) Paint();
}

// A window shown again waits for a picture of its own on a desktop.
void UIFrameShadow::OnShowWindow(BOOL show, UINT) {
  m_shown = show != FALSE;
  Paint();
}

LRESULT UIFrameShadow::OnRedrawMessage(WPARAM, LPARAM) {
  Paint();
  return 0;
}

// Nine slices with 15-pixel borders: corners at their own size, edges stretched, no centre, so
// the frame shows through where it lies.
void UIFrameShadow::Paint() {
  ::ValidateRect(m_hWnd, nullptr);
  // A hidden frame's shadow (a tray program's never-shown main frame) costs no picture until it shows.
  if (!m_shown) return;
  RECT rc{};
  if (!::GetWindowRect(m_hWnd, &rc)) return;
  const int W = rc.right - rc.left, H = rc.bottom - rc.top;
  if (W <= 0 || H <= 0) return;
  if (!m_canvas || m_canvas->GetWidth() != W || m_canvas->GetHeight() != H) m_canvas = std::make_unique<UICanvas>(W, H);
  UICanvas& c = *m_canvas;
  c.Reset();
  c.GetGraphics()->Clear(Gdiplus::Color(0));
  if (!m_image) return;
  const int iw = static_cast<int>(m_image->GetWidth()), ih = static_cast<int>(m_image->GetHeight());
  constexpr int b = 15;
  c.DrawImage(0, 0, b, b, 0, 0, b, b, m_image);
  c.DrawImage(b, 0, W - 2 * b, b, b, 0, iw - 2 * b, b, m_image);
  c.DrawImage(W - b, 0, b, b, iw - b, 0, b, b, m_image);
  c.DrawImage(W - b, b, b, H - 2 * b, iw - b, b, b, ih - 2 * b, m_image);
  c.DrawImage(W - b, H - b, b, b, iw - b, ih - b, b, b, m_image);
  c.DrawImage(b, H - b, W - 2 * b, b, b, ih - b, iw - 2 * b, b, m_image);
  c.DrawImage(0, H - b, b, b, 0, ih - b, b, b, m_image);
  c.DrawImage(0, b, b, H - 2 * b, 0, b, b, ih - 2 * b, m_image);
  PresentLayered(m_hWnd, c, GetWidth(), GetHeight());
}

RECT ShadowRectAround(int x, int y, int width, int height) {
  return RECT{x - 9, y - 9, x + width + 15, y + height + 15};
}

void PresentLayered(HWND hwnd, UICanvas& canvas, int width, int height, const RECT* changed) {
  RECT rc{};
  if (!GetWindowRect(hwnd, &rc)) return;
  POINT dst{rc.left, rc.top};
  SIZE size{width, height};
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Naming the window's own rectangle again would only send it position messages, which repaint.
  const bool same = rc.right - rc.left == width && rc.bottom - rc.top == height;
  const UPDATELAYEREDWINDOWINFO info{sizeof(UPDATELAYEREDWINDOWINFO),
                                     nullptr,
                                     same ? nullptr : &dst,
                                     same ? nullptr : &size,
                                     canvas.GetDC(),
                                     &src,
                                     0,
                                     &blend,
                                     ULW_ALPHA,
                                     same ? changed : nullptr};
  UpdateLayeredWindowIndirect(hwnd, &info);
}
