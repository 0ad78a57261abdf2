#pragma once
// A root view that answers as a frame without a window: it counts what views ask of it.
#include <ui/view.h>

class FakeFrame : public UIView, public UIFrameInterface {
 public:
  FakeFrame() { m_width = 200, m_height = 100; }
  bool IsFrame() override { return true; }
  UIFrameInterface* GetFrameInterface() override { return this; }

  void SetFocusView(UIView* view) override { focus = view; }
  UIRefPtr<UIView> GetFocusView() override { return focus; }
  bool SetTimer(UIView*, UINT_PTR, UINT) override { return true; }
  bool KillViewTimers(UIView*) override { return true; }
  bool KillTimer(UINT_PTR) override { return true; }
  Gdiplus::Image* GetBackgroundImage() override { return nullptr; }
  void SetBackgroundImage(Gdiplus::Image*) override {}
  void ClientToView(POINT*, UIView*) override {}
  void InvalidateView(UIView*) override { ++invalidations; }
  RECT GetClientRect() override { return RECT{0, 0, m_width, m_height}; }
  HWND GetHWND() override { return nullptr; }

  int invalidations = 0;
  UIRefPtr<UIView> focus;
};
