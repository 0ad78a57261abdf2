// Frames on the GTK display of a private X server, driven by synthetic input through XTest: a modal
// box shuts out the window below it, the button whose click opened a window loses its hover, and a
// frame is mapped with its first picture, never black.
#include <ui/flat_button.h>
#include <ui/message_box.h>

#include <win/clipboard.h>
#include <win/display.h>

#include "frame_fixture.h"

// Last: Xlib's macros (None, Status...) would break the headers above.
#include <merix/testing/x_desk.h>
#include <merix/testing/x_server.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using std::chrono::steady_clock;

// Runs the action from inside the message loops of this thread once the condition holds, checked
// every 20 ms, as a person acts on what the screen shows; false to the loop that waits when the
// condition never came (the action then runs anyway, to end that loop).
class WhenShown {
 public:
  static void Arm(std::function<bool()> condition, std::function<void()> action) {
    s_condition = std::move(condition);
    s_action = std::move(action);
    s_deadline = steady_clock::now() + std::chrono::seconds(20);
    s_timedOut = false;
    ::SetTimer(nullptr, 0, 20, &WhenShown::Check);
  }
  static bool TimedOut() { return s_timedOut; }

 private:
  static void Check(HWND, UINT, UINT_PTR id, DWORD) {
    s_timedOut = steady_clock::now() > s_deadline;
    if (!s_timedOut && !s_condition()) return;
    ::KillTimer(nullptr, id);
    if (auto action = std::move(s_action)) action();
  }
  static inline std::function<bool()> s_condition;
  static inline std::function<void()> s_action;
  static inline steady_clock::time_point s_deadline;
  static inline bool s_timedOut = false;
};

class FramesOnTheDesk : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    static const bool ready = Start();
    s_ready = ready;
  }
  static bool Start() {
    // Windows may go between listing and reading them; Xlib's own handler would end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    s_server = new merix_testing::XServer;
    if (!s_server->Start()) return false;
    setenv("DISPLAY", s_server->Name().c_str(), 1);
    return win::UseDisplay(win::DisplayKind::Gtk);
  }
  void SetUp() override {
    ASSERT_TRUE(s_ready) << "the private X server or the GTK display did not start";
    m_x = XOpenDisplay(s_server->Name().c_str());
    ASSERT_NE(m_x, nullptr);
    desk = std::make_unique<merix_testing::XDesk>(s_server->Name());
  }
  void TearDown() override {
    for (UIRefPtr<CountingFrame>& f : frames)
      if (f->m_hWnd) ::DestroyWindow(f->m_hWnd);
    frames.clear();
    Pump();
    desk.reset();
    if (m_x) XCloseDisplay(m_x);
  }

  UIRefPtr<CountingFrame> MakeFrame(const wchar_t* title, int x, int y, int width, int height, bool visible = true) {
    UIRefPtr<CountingFrame> f(new CountingFrame());
    EXPECT_TRUE(f->Create(x, y, width, height, title, WS_POPUP | (visible ? WS_VISIBLE : 0), 0));
    frames.push_back(f);
    return f;
  }
  static void Pump() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
  template <class Condition>
  static bool PumpUntil(Condition done) {
    for (const auto deadline = steady_clock::now() + std::chrono::seconds(20);;) {
      Pump();
      if (done()) return true;
      if (steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    XFlush(m_x);
  }
  void Click(int x, int y) {
    MovePointer(x, y);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XFlush(m_x);
  }
  // The colour on the X screen at a point, 0xRRGGBB.
  unsigned long ScreenPixel(int x, int y) {
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
  // Every call the window layer queued for the display's thread before this one has been done
  // there, and the X server has had the requests it made.
  static void DisplayCaughtUp(HWND hwnd) {
    ASSERT_TRUE(::OpenClipboard(hwnd));
    ::GetClipboardData(CF_UNICODETEXT);
    ::CloseClipboard();
  }

  static inline merix_testing::XServer* s_server = nullptr;
  static inline bool s_ready = false;
  Display* m_x = nullptr;
  std::unique_ptr<merix_testing::XDesk> desk;
  std::vector<UIRefPtr<CountingFrame>> frames;
};

TEST_F(FramesOnTheDesk, AClickOnTheWindowBelowABoxWithoutOwnerReachesNothing) {
  UIRefPtr<CountingFrame> below = MakeFrame(L"Below", 20, 20, 300, 200);
  auto probe = below->Add<ProbeView>(1, 10, 10, 100, 50);
  ASSERT_TRUE(PumpUntil([&] { return desk->Find("Below") != 0; }));
  WhenShown::Arm([&] { return desk->Find("Box") != 0; },
                 [&] {
                   Click(20 + 30, 20 + 30);  // on the probe, below the box
                   const Window box = desk->Find("Box");
                   desk->Click(box, desk->Size(box).first - 16, 15);  // the close box
                 });
  EXPECT_EQ(ShowMessageBox(nullptr, L"Box", L"Clear the history?", nullptr, kMessageBoxOkCancel), -1);
  EXPECT_FALSE(WhenShown::TimedOut());
  Pump();  // the click below came before the one that closed the box: it has been cooked by now
  EXPECT_TRUE(probe->Only("down").empty()) << "the window below the box took the click";
  EXPECT_TRUE(::IsWindowEnabled(below->m_hWnd));
}

TEST_F(FramesOnTheDesk, AButtonWhoseClickOpenedAWindowUnderThePointerLosesItsHover) {
  UIRefPtr<CountingFrame> mainFrame = MakeFrame(L"Main", 20, 20, 300, 200);
  auto button = mainFrame->Add<UIFlatButton>(1, L"Add", 10, 10, 80, 30);
  bool clicked = false;
  struct Opener {
    void Open() {
      UIRefPtr<CountingFrame> over = test.MakeFrame(L"Over", 0, 0, 400, 300, false);
      // Once the new window has the pointer, it moves on within it, away from the button, and the
      // window closes.
      WhenShown::Arm([this] { return test.desk->Find("Over") != 0 && !pressedIn->GetHoverView(); },
                     [this, over] {
                       test.MovePointer(300, 200);
                       ::ShowWindow(over->m_hWnd, SW_HIDE);
                     });
      over->RunModal();
      clicked = true;
    }
    FramesOnTheDesk& test;
    UIRefPtr<CountingFrame> pressedIn;
    bool& clicked;
  } opener{*this, mainFrame, clicked};
  button->SetClickDelegate(UIDelegate<>(&opener, &Opener::Open));
  ASSERT_TRUE(PumpUntil([&] { return desk->Find("Main") != 0; }));
  MovePointer(20 + 30, 20 + 20);
  ASSERT_TRUE(PumpUntil([&] { return button->GetState() == UIStateButton::kHover; }));
  Click(20 + 30, 20 + 20);
  ASSERT_TRUE(PumpUntil([&] { return clicked; }));
  EXPECT_FALSE(WhenShown::TimedOut());
  EXPECT_EQ(button->GetState(), UIStateButton::kNormal) << "the button kept its hover look";
}

TEST_F(FramesOnTheDesk, AFrameIsMappedWithItsFirstPicture) {
  UIRefPtr<CountingFrame> frame = MakeFrame(L"Painted", 200, 150, 240, 160, false);
  frame->background = 0xffd02020;
  ::ShowWindow(frame->m_hWnd, SW_SHOW);
  DisplayCaughtUp(frame->m_hWnd);
  EXPECT_EQ(desk->Find("Painted"), 0u) << "mapped before the frame painted anything: it shows black";
  ASSERT_TRUE(PumpUntil([&] { return desk->Find("Painted") != 0; }));
  EXPECT_GE(frame->redraws, 1);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(200 + 120, 150 + 80) == 0xd02020; }));
}

}  // namespace
