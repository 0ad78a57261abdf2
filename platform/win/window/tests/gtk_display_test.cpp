// The GTK display on a private X server (Xvfb), started by the test itself.
#include "dib_canvas.h"
#include "recorder.h"

#include <win/native_controls.h>

#include <merix/testing/x_server.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

using wintest::Recorder;

namespace {

using merix_testing::XServer;

// One X server and one GTK display for the whole suite: GTK opens its display once per process.
class GtkDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    m_server = new XServer;
    if (!m_server->Start()) return;
    setenv("DISPLAY", m_server->Name().c_str(), 1);
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    m_ready = win::UseDisplay(win::DisplayKind::Gtk);
  }
  static void TearDownTestSuite() {
    win::CloseDisplay();  // before the X server goes
    delete m_server;
    m_server = nullptr;
  }
  void SetUp() override {
    // A missing Xvfb is a set-up error (.ci/packages), not a reason to skip.
    ASSERT_EQ(access(XServer::kProgram, X_OK), 0) << XServer::kProgram << " is not installed";
    ASSERT_TRUE(m_ready) << "the private X server or the GTK display did not start";
    m_x = XOpenDisplay(m_server->Name().c_str());
    ASSERT_NE(m_x, nullptr);
    Recorder::RegisterClasses();
    Recorder::Get().Clear();
    Recorder::Get().handlers.clear();
  }
  void TearDown() override {
    if (m_x) XCloseDisplay(m_x);
  }

  // The colour on the X screen at a point, 0xRRGGBB.
  unsigned long ScreenPixel(int x, int y) {
    XImage* img = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }

  // Pumps messages until the condition holds or about five seconds went by.
  template <class Condition>
  bool PumpUntil(Condition done) {
    for (int i = 0; i < 250; ++i) {
      Recorder::Pump();
      if (done()) return true;
      usleep(20 * 1000);
    }
    return false;
  }

  // The top-level X window under the pointer, None over the bare desktop.
  Window WindowUnderPointer() {
    Window root, child;
    int rootX, rootY, x, y;
    unsigned mask;
    XQueryPointer(m_x, DefaultRootWindow(m_x), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return child;
  }

  void Fake(auto&& act) {
    act();
    XFlush(m_x);
  }

  static inline XServer* m_server = nullptr;
  static inline bool m_ready = false;
  Display* m_x = nullptr;
  Recorder& rec = Recorder::Get();
};

TEST_F(GtkDisplay, WindowsShowTheirPicturesAndTakeInput) {
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_EQ(area.right, 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

  wintest::DibCanvas red(200, 150, 0xFFE02020), green(200, 150, 0xFF20C040);
  rec.handlers[WM_PAINT] = [&](HWND h, UINT, WPARAM, LPARAM, LRESULT*) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    BitBlt(dc, 0, 0, 200, 150, red.dc, 0, 0, SRCCOPY);
    EndPaint(h, &ps);
    return true;
  };
  HWND plain = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  HWND layered = rec.Create(WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 400, 100, 200, 150);
  POINT src{0, 0};
  SIZE size{200, 150};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, green.dc, &src, 0, &blend, ULW_ALPHA));

  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(150, 150) == 0xE02020; })) << std::hex << ScreenPixel(150, 150);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(450, 150) == 0x20C040; })) << std::hex << ScreenPixel(450, 150);

  // A layered window over the plain one, transparent on its left half: the plain one shows there.
  wintest::DibCanvas half(100, 50, 0xFF2040E0);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) half.bits[y * 100 + x] = 0;
  HWND glass = rec.Create(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE, WS_POPUP | WS_VISIBLE, 120, 200, 100, 50);
  SIZE halfSize{100, 50};
  ASSERT_TRUE(UpdateLayeredWindow(glass, nullptr, nullptr, &halfSize, half.dc, &src, 0, &blend, ULW_ALPHA));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(200, 220) == 0x2040E0; })) << std::hex << ScreenPixel(200, 220);
  EXPECT_EQ(ScreenPixel(130, 220), 0xE02020u) << "the transparent half lets the window below show";
  DestroyWindow(glass);

  // A click through the X server arrives as a press in client coordinates.
  Fake([&] { XTestFakeMotionEvent(m_x, -1, 150, 160, CurrentTime); });
  Fake([&] { XTestFakeButtonEvent(m_x, 1, True, CurrentTime); });
  Fake([&] { XTestFakeButtonEvent(m_x, 1, False, CurrentTime); });
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(plain, WM_LBUTTONUP).empty(); }));
  const auto down = rec.Of(plain, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), 60);
  EXPECT_EQ(GetActiveWindow(), plain);

  // Leaving for the bare desktop ends a tracked hover.
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, plain, 0};
  TrackMouseEvent(&track);
  Fake([&] { XTestFakeMotionEvent(m_x, -1, 900, 700, CurrentTime); });
  EXPECT_TRUE(PumpUntil([&] { return !rec.Of(plain, WM_MOUSELEAVE).empty(); }));

  // Typed keys come as a key-down and a character for the focus window.
  SetFocus(plain);
  const KeyCode a = XKeysymToKeycode(m_x, XK_a);
  Fake([&] { XTestFakeKeyEvent(m_x, a, True, CurrentTime); });
  Fake([&] { XTestFakeKeyEvent(m_x, a, False, CurrentTime); });
  ASSERT_TRUE(PumpUntil([&] { return !rec.Of(plain, WM_CHAR).empty(); }));
  EXPECT_EQ(rec.Of(plain, WM_CHAR)[0].wParam, static_cast<WPARAM>(L'a'));
  ASSERT_FALSE(rec.Of(plain, WM_KEYDOWN).empty());
  EXPECT_EQ(rec.Of(plain, WM_KEYDOWN)[0].wParam, static_cast<WPARAM>('A'));

  DestroyWindow(plain);
  DestroyWindow(layered);
}

// The window's thread mirrors a control's state some time after the user's edits reach it; a state
// that has not taken in the latest edit leaves the entry's text and caret as the user left them.
TEST_F(GtkDisplay, AnEntryKeepsTypingItsWindowHasNotSeenYet) {
  HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 60);
  HWND edit = rec.Create(0, WS_CHILD | WS_VISIBLE, 10, 10, 150, 30, top);
  win::NativeControl state;
  state.kind = win::NativeKind::Edit;
  state.topLevel = top;
  state.rect = {10, 10, 160, 40};
  state.text = L"old";
  state.focused = true;
  win::ShowNativeControl(edit, state);
  auto type = [&](KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_x, key);
    Fake([&] { XTestFakeKeyEvent(m_x, code, True, CurrentTime); });
    Fake([&] { XTestFakeKeyEvent(m_x, code, False, CurrentTime); });
  };
  auto edited = [&] {
    std::optional<win::NativeInput> input;
    EXPECT_TRUE(PumpUntil([&] { return (input = win::TakeNativeInput(edit)).has_value(); }));
    return input.value_or(win::NativeInput{});
  };
  Fake([&] { XTestFakeMotionEvent(m_x, -1, 100 + 80, 100 + 25, CurrentTime); });
  ASSERT_TRUE(PumpUntil([&] { return WindowUnderPointer() != None; }));
  Fake([&] { XTestFakeButtonEvent(m_x, 1, True, CurrentTime); });
  Fake([&] { XTestFakeButtonEvent(m_x, 1, False, CurrentTime); });
  type(XK_End);
  type(XK_x);
  const win::NativeInput first = edited();
  EXPECT_EQ(first.text, L"oldx");
  type(XK_y);
  EXPECT_EQ(edited().text, L"oldxy");

  // The window took in "oldx" only when it mirrors its state again.
  state.text = first.text;
  state.editsSeen = first.edit;
  win::ShowNativeControl(edit, state);
  type(XK_z);
  EXPECT_EQ(edited().text, L"oldxyz");

  win::DropNativeControl(edit);
  DestroyWindow(top);
}

TEST_F(GtkDisplay, ClipboardTextGoesThroughTheDesktop) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  const std::wstring text = L"剪贴板";
  ASSERT_TRUE(OpenClipboard(hwnd));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(hwnd));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(got))), text);
  CloseClipboard();
  DestroyWindow(hwnd);
}

}  // namespace
