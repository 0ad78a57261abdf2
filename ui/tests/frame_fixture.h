#pragma once
// Frames on the headless display: a frame that counts its repaints and tear-downs, a view that
// records the events it receives, and a fixture that leaves no window behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <win/user.h>

#include <ui/canvas.h>
#include <ui/frame.h>
#include <ui/frame_shadow.h>

class CountingFrame : public UIFrame {
 public:
  void Redraw() override {
    ++redraws;
    UIFrame::Redraw();
  }
  void Destroy() override {
    windowAtDestroy.push_back(m_hWnd != nullptr);
    UIFrame::Destroy();
  }
  void OnPaint(UICanvas& canvas) override { canvas.FillRect(background, 0, 0, GetWidth(), GetHeight()); }

  unsigned background = 0xffffffff;
  int redraws = 0;
  std::vector<bool> windowAtDestroy;  // whether the window still existed, per Destroy
};

class ProbeView : public UIView {
 public:
  ProbeView(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h) : UIView(parent, id, x, y, w, h) {}

  void OnPaint(UICanvas& canvas) override {
    if (color) canvas.FillRect(color, 0, 0, GetWidth(), GetHeight());
  }
  void OnLButtonDown(int x, int y) override { Log("down", x, y); }
  void OnLButtonUp(int x, int y) override { Log("up", x, y); }
  void OnLButtonDblClk(int x, int y) override { Log("dblclk", x, y); }
  void OnRButtonDown(int x, int y) override { Log("rdown", x, y); }
  void OnRButtonUp(int x, int y) override { Log("rup", x, y); }
  void OnMouseEnter() override { events.push_back("enter"); }
  void OnMouseLeave() override { events.push_back("leave"); }
  void OnMouseWheel(int x, int y, float steps) override {
    Log("wheel" + std::to_string(static_cast<int>(steps)), x, y);
  }
  void OnKeyDown(UINT key) override { events.push_back("key" + std::to_string(key)); }
  void OnSetFocus() override { events.push_back("setfocus"); }
  void OnKillFocus() override { events.push_back("killfocus"); }
  void OnChar(const std::wstring& text) override { chars += text; }
  void OnImeChar(const std::wstring& text) override { imeChars += text; }
  bool OnTimer(UINT_PTR id) override {
    ++ticks;
    return keepTimer;
  }

  // Events of one kind, in order.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  unsigned color = 0;
  std::vector<std::string> events;
  std::wstring chars, imeChars;
  int ticks = 0;
  bool keepTimer = true;

 private:
  void Log(const std::string& what, int x, int y) {
    events.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible frame at (100, 100); resizable frames are layered, as their style asks.
  UIRefPtr<CountingFrame> MakeFrame(int width, int height, bool resizable = false);
  static void Pump();
  // Pointer input in window coordinates of the frame.
  void MoveTo(int x, int y);
  void Press(bool down, win::MouseButton button = win::MouseButton::Left);
  void ClickAt(int x, int y);

  UIRefPtr<CountingFrame> frame;
};

// Runs the step once from inside the next message loop that waits, e.g. a modal or tracking loop.
void During(std::function<void()> step);
