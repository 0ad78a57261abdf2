// The GTK display on a private X server (Xvfb) without a window manager.
#include <win/native_controls.h>

#include "dib_canvas.h"
// Last: Xlib's macros (None, Status...) would break the headers above.
#include "real_display.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using wintest::Recorder;

namespace {

// A bare X server: no window manager answers moves, focus or raise requests.
class GtkDisplay : public wintest::RealDisplay<false> {};

// What the window layer tells the display of an entry of the window.
win::NativeControl EntryState(HWND top, RECT rect, const wchar_t* text) {
  win::NativeControl state;
  state.kind = win::NativeKind::Edit;
  state.topLevel = top;
  state.rect = rect;
  state.text = text;
  return state;
}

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
  // A present of a part changes that part alone, what lets the pointer and the picture through
  // included: the left half turns opaque, the right half keeps its colour although the source
  // has another, and the desktop shows what the window keeps.
  wintest::DibCanvas pink(100, 50, 0xFFE020E0);
  const RECT leftHalf{0, 0, 50, 50};
  const UPDATELAYEREDWINDOWINFO part{
      sizeof(UPDATELAYEREDWINDOWINFO), nullptr, nullptr, nullptr, pink.dc, &src, 0, &blend, ULW_ALPHA, &leftHalf};
  ASSERT_TRUE(UpdateLayeredWindowIndirect(glass, &part));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(130, 220) == 0xE020E0; })) << std::hex << ScreenPixel(130, 220);
  EXPECT_EQ(ScreenPixel(200, 220), 0x2040E0u) << "outside the part the picture stays";
  const win::Image kept = win::GetPresentedImage(glass);
  EXPECT_EQ(kept.At(10, 20), 0xFFE020E0u);
  EXPECT_EQ(kept.At(80, 20), 0xFF2040E0u);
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
  win::NativeControl state = EntryState(top, {10, 10, 160, 40}, L"old");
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

// A list filled one item at a time takes each new item alone (filled anew for every item, a list
// of n items cost n² appends), and holds each item once: End selects the third.
TEST_F(GtkDisplay, AListFilledItemByItemHoldsEachItemOnce) {
  HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 60);
  // A title of its own: the last test's window in its place, titled "test", may not have gone
  // from the screen yet, with the X focus.
  SetWindowTextW(top, L"list");
  HWND list = rec.Create(0, WS_CHILD | WS_VISIBLE, 10, 10, 150, 30, top);
  win::NativeControl state;
  state.kind = win::NativeKind::DropDownList;
  state.topLevel = top;
  state.rect = {10, 10, 160, 40};
  state.focused = true;
  for (const wchar_t* item : {L"one", L"two", L"three"}) {
    state.items.push_back(item);
    win::ShowNativeControl(list, state);
  }
  state.selection = 0;
  win::ShowNativeControl(list, state);
  ASSERT_TRUE(HasXFocus(top));  // mapped with its first picture, after the list's states
  Tap(XK_End);
  std::optional<win::NativeInput> input;
  ASSERT_TRUE(PumpUntil([&] { return (input = win::TakeNativeInput(list)).has_value(); }));
  EXPECT_EQ(input->selection, 2);
  win::DropNativeControl(list);
  DestroyWindow(top);
}

// An address typed on the main keys and on the keypad: the dot and the keypad keys have codes of
// their own, and the characters come as typed.
TEST_F(GtkDisplay, DotAndKeypadKeysComeWithTheirCodes) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 60);
  SetWindowTextW(hwnd, L"keys");
  Click(150, 130);
  ASSERT_TRUE(HasXFocus(hwnd));
  SetFocus(hwnd);
  auto typed = [&](std::initializer_list<KeySym> keys) {
    rec.Clear();
    for (KeySym key : keys) Tap(key);
    EXPECT_TRUE(PumpUntil([&] { return rec.Of(hwnd, WM_KEYUP).size() >= keys.size(); }));
    std::vector<WPARAM> codes;
    std::wstring chars;
    for (const auto& seen : rec.Of(hwnd, WM_KEYDOWN)) codes.push_back(seen.wParam);
    for (const auto& seen : rec.Of(hwnd, WM_CHAR)) chars += static_cast<wchar_t>(seen.wParam);
    return std::make_pair(codes, chars);
  };
  const auto [mainCodes, mainChars] = typed({XK_1, XK_0, XK_period, XK_0, XK_period, XK_1});
  EXPECT_EQ(mainCodes, (std::vector<WPARAM>{'1', '0', 0xBE, '0', 0xBE, '1'}));
  EXPECT_EQ(mainChars, L"10.0.1");

  auto numLock = [&] {
    rec.Clear();
    Tap(XK_Num_Lock);
    EXPECT_TRUE(PumpUntil([&] { return !rec.Of(hwnd, WM_KEYUP).empty(); }));
    EXPECT_EQ(rec.Of(hwnd, WM_KEYUP).size() == 1 ? rec.Of(hwnd, WM_KEYUP)[0].wParam : 0, 0x90u);
  };
  numLock();
  const auto [padCodes, padChars] = typed({XK_KP_1, XK_KP_0, XK_KP_Decimal, XK_KP_9});
  numLock();
  EXPECT_EQ(padCodes, (std::vector<WPARAM>{0x61, 0x60, 0x6E, 0x69}));
  EXPECT_EQ(padChars, L"10.9");
  DestroyWindow(hwnd);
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

// Controls keep to their window, as a child window is cut at its parent's edge, and a label's text
// too long for its rectangle breaks into the lines the rectangle holds and is cut there. The text
// ran on to the right and widened the window past its picture: GTK drew the rest black.
TEST_F(GtkDisplay, ControlsKeepToTheirRectanglesAndTheWindowToItsSize) {
  constexpr unsigned long kFace = 0xF0F0F0;
  const POINT at{100, 100};
  const SIZE size{300, 120};
  wintest::DibCanvas face(size.cx, size.cy, 0xFF000000 | kFace);
  rec.handlers[WM_PAINT] = [&](HWND h, UINT, WPARAM, LPARAM, LRESULT*) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    BitBlt(dc, 0, 0, size.cx, size.cy, face.dc, 0, 0, SRCCOPY);
    EndPaint(h, &ps);
    return true;
  };
  HWND top = rec.Create(0, WS_POPUP, at.x, at.y, size.cx, size.cy);
  SetWindowTextW(top, L"controls");
  ShowWindow(top, SW_SHOW);
  const std::wstring longText = L"请求未发送：本机没有回环以外的IPv4地址，请在设置 config/localip 中填写本机地址";
  const RECT oneLine{10, 10, 160, 26}, fourLines{10, 40, 160, 100}, pastTheEdge{200, 85, 400, 120};
  const struct {
    win::NativeKind kind;
    RECT rect;
  } controls[] = {
      {win::NativeKind::Label, oneLine},
      {win::NativeKind::Label, fourLines},
      {win::NativeKind::Edit, pastTheEdge},
  };
  std::vector<HWND> made;
  for (const auto& control : controls) {
    const RECT& rc = control.rect;
    made.push_back(rec.Create(0, WS_CHILD | WS_VISIBLE, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, top));
    win::NativeControl state;
    state.kind = control.kind;
    state.topLevel = top;
    state.rect = rc;
    state.text = longText;
    win::ShowNativeControl(made.back(), state);
  }
  // The window as the screen shows it; (0, 0) is its top-left corner.
  XImage* shown = nullptr;
  auto take = [&] {
    if (shown) XDestroyImage(shown);
    shown = XGetImage(m_x, DefaultRootWindow(m_x), at.x, at.y, size.cx, size.cy, AllPlanes, ZPixmap);
  };
  auto drawnRows = [&](const RECT& rc) {
    int rows = 0;
    for (int y = rc.top; y < std::min<int>(rc.bottom, size.cy); ++y) {
      bool drawn = false;
      for (int x = rc.left; x < std::min<int>(rc.right, size.cx) && !drawn; ++x)
        drawn = (XGetPixel(shown, x, y) & 0xFFFFFF) != kFace;
      rows += drawn;
    }
    return rows;
  };
  ASSERT_TRUE(PumpUntil([&] {
    take();
    const bool pictureShown = (XGetPixel(shown, 0, size.cy - 1) & 0xFFFFFF) == kFace;
    return pictureShown && drawnRows(oneLine) > 0 && drawnRows(fourLines) > 0 && drawnRows(pastTheEdge) > 0;
  })) << "the controls never showed";

  const Window xWindow = XWindowOf(top);
  XWindowAttributes window{};
  ASSERT_TRUE(XGetWindowAttributes(m_x, xWindow, &window));
  EXPECT_EQ(window.width, size.cx);
  EXPECT_EQ(window.height, size.cy);
  int outside = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const POINT p{x, y};
      bool inControl = false;
      for (const auto& control : controls) inControl = inControl || PtInRect(&control.rect, p);
      outside += !inControl && (XGetPixel(shown, x, y) & 0xFFFFFF) != kFace;
    }
  EXPECT_EQ(outside, 0) << "pixels of the window outside its controls that are not its picture's";
  // The tall rectangle holds more lines of the text than the short one.
  EXPECT_GT(drawnRows(fourLines), 2 * drawnRows(oneLine));
  XDestroyImage(shown);
  for (HWND control : made) win::DropNativeControl(control);
  DestroyWindow(top);
  // Gone from the screen before the next test looks at it.
  EXPECT_TRUE(PumpUntil([&] { return !XGetWindowAttributes(m_x, xWindow, &window); }));
}

// A balloon tip shows over its entry and goes again: a popover of the window, which the window's
// own drawing of its picture must leave room for.
TEST_F(GtkDisplay, AnEntrysBalloonTipShowsAndGoes) {
  HWND top = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  HWND edit = rec.Create(0, WS_CHILD | WS_VISIBLE, 20, 100, 150, 30, top);
  win::NativeControl state = EntryState(top, {20, 100, 170, 130}, L"127.0.0.1");
  win::ShowNativeControl(edit, state);
  // The light pixels of the strip above the entry, where the tip points down at it.
  auto lightAbove = [&] {
    XImage* strip = XGetImage(m_x, DefaultRootWindow(m_x), 100 + 20, 100 + 40, 150, 58, AllPlanes, ZPixmap);
    int light = 0;
    for (int y = 0; y < 58; ++y)
      for (int x = 0; x < 150; ++x) {
        const unsigned long p = XGetPixel(strip, x, y);
        light += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
      }
    XDestroyImage(strip);
    return light;
  };
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(100 + 100, 100 + 115) != 0; })) << "the entry never showed";
  EXPECT_EQ(lightAbove(), 0);
  state.balloonShown = true;
  state.balloonTitle = L"提示";
  state.balloonText = L"127.0.0.1验证失败时，试试 . 和 LocalHost";
  win::ShowNativeControl(edit, state);
  EXPECT_TRUE(PumpUntil([&] { return lightAbove() > 1000; })) << lightAbove() << " light pixels: no tip";
  state.balloonShown = false;
  win::ShowNativeControl(edit, state);
  EXPECT_TRUE(PumpUntil([&] { return lightAbove() == 0; })) << "the tip stays";
  win::DropNativeControl(edit);
  DestroyWindow(top);
}

}  // namespace
