#pragma once
// The drop shadow of a frame: a layered, never-activated window around the frame that shows the
// skin's "shadow.png" stretched by its 15-pixel borders.
#include <memory>

#include <mfc/frame.h>
#include <ui/view.h>

class UICanvas;

class UIFrameShadow : public CFrameWnd, public UIView {
 public:
  UIFrameShadow();
  ~UIFrameShadow() override;

  void Destroy() override;
  void Paint();

 protected:
  // The shadow lives by its references, not by its window.
  void PostNcDestroy() override {}
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnSize(UINT kind, int width, int height);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnPaint() { Paint(); }
  afx_msg BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
  afx_msg LRESULT OnRedrawMessage(WPARAM, LPARAM);
  using UIView::OnPaint;

  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<UICanvas> m_canvas;
  Gdiplus::Image* m_image = nullptr;
  bool m_shown = false;
};

// The shadow's rectangle around a frame's: 9 pixels further left and up, 15 further right and down.
RECT ShadowRectAround(int x, int y, int width, int height);

// Shows the canvas as the layered window's picture with its per-pixel alpha; with `changed`
// (window coordinates) only that part. The window keeps its place; it is moved or resized only
// when its rectangle differs from (its position, width x height).
void PresentLayered(HWND hwnd, UICanvas& canvas, int width, int height, const RECT* changed = nullptr);
