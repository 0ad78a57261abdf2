/*
 * Acts as a view and as its own frame interface, so code that asks for a frame gets answers
 * without a window. Repaint requests only raise a counter, and focus is stored as given without
 * notifying either view.
 */
#pragma once
// A root view that answers as a frame without a window: it counts what views ask of it.
#include <ui/view.h>

class FakeFrame : public UIView, public UIFrameInterface {
 public:
  explicit FakeFrame(int width = 200, int height = 100) { SetRect(0, 0, width, height); }
  bool IsFrame() override { return true; }
  UIFrameInterface* GetFrameInterface() override { return this; }

  void SetFocusView(UIView* view) override { focus = view; }
  UIRefPtr<UIView> GetFocusView() override { return focus; }
  using UIView::SetTimer;
  // Reports success but starts nothing, so no tick arrives through this frame.
  bool SetTimer(UIView*, UINT_PTR, UINT) override { return true; }
  bool KillViewTimers(UIView*) override { return true; }
  bool KillTimer(UINT_PTR) override { return true; }
  Gdiplus::Image* GetBackgroundImage() override { return nullptr; }
  void SetBackgroundImage(Gdiplus::Image*) override {}
  void ClientToView(POINT*, UIView*) override {}
  void InvalidateView(UIView*) override { ++invalidations; }
  RECT GetClientRect() override { return RECT{0, 0, GetWidth(), GetHeight()}; }
  HWND GetHWND() override { return nullptr; }

  int invalidations = 0;
  UIRefPtr<UIView> focus;
};
