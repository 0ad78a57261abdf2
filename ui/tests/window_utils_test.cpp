/*
 * Checks the window helpers that centre a rectangle, copy text into a global memory block and
 * locate a notification area button under a screen point. The first two are plain calls compared
 * with worked results. For the third, TrayLocator builds a miniature taskbar from real window
 * classes on a headless display, and ToolbarProc answers the button queries, so the search runs
 * through ordinary window messages.
 */
#include <gtest/gtest.h>
#include <ui/window_utils.h>
#include <win/display.h>
#include <win/toolbar.h>
#include <win/user.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// The offset is half the difference in size, cut to an integer: (5 - 2) / 2 = 1, so the second
// case starts at 10 + 1 = 11.
TEST(CenterRect, CentresWithIntegerHalves) {
  struct Case {
    int x, y, w, h, width, height;
    RECT expected;
  } cases[] = {
      {0, 0, 100, 50, 20, 10, {40, 20, 60, 30}},
      {10, 10, 5, 5, 2, 2, {11, 11, 13, 13}},
      {0, 0, 10, 10, 30, 30, {-10, -10, 20, 20}},  // larger than the outer one: it sticks out evenly
  };
  for (const Case& c : cases) {
    const RECT r = CenterRect(c.x, c.y, c.w, c.h, c.width, c.height);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

// Reads the whole block by its size, so the closing zero is part of the result, then frees it; a
// block can be passed in just once.
std::wstring Contents(HGLOBAL block) {
  const auto* text = static_cast<const wchar_t*>(GlobalLock(block));
  std::wstring out(text, GlobalSize(block) / sizeof(wchar_t));
  GlobalUnlock(block);
  GlobalFree(block);
  return out;
}

// The length counts the closing zero: 3 keeps "ab" and 1 keeps no text at all. -1 takes the whole
// text, here 3 characters and the zero, while 0 and -2 give no block.
TEST(CopyTextToGlobal, HoldsLengthLessOneCharactersAndAZero) {
  EXPECT_EQ(Contents(CopyTextToGlobal(-1, L"剪贴板")), std::wstring(L"剪贴板\0", 4));
  EXPECT_EQ(Contents(CopyTextToGlobal(3, L"abcdef")), std::wstring(L"ab\0", 3));
  EXPECT_EQ(Contents(CopyTextToGlobal(1, L"abc")), std::wstring(L"\0", 1));
  EXPECT_EQ(CopyTextToGlobal(0, L"abc"), nullptr);
  EXPECT_EQ(CopyTextToGlobal(-2, L"abc"), nullptr);
}

// A notification area of our own: three 24 x 24 buttons side by side, the second of which
// cannot report its rectangle.
LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TB_BUTTONCOUNT) return 3;
  if (msg == TB_GETITEMRECT) {
    if (wParam == 1) return FALSE;
    const int left = static_cast<int>(wParam) * 24;
    *reinterpret_cast<RECT*>(lParam) = RECT{left, 0, left + 24, 24};
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TrayLocator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    // A class name can be registered once per process, so the static initialiser does it in the
    // first SetUp and later tests reuse the classes.
    static const bool registered = [] {
      for (const wchar_t* name : {L"Shell_TrayWnd", L"TrayNotifyWnd", L"SysPager", L"ToolbarWindow32"}) {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = std::wcscmp(name, L"ToolbarWindow32") ? &DefWindowProcW : &ToolbarProc;
        cls.lpszClassName = name;
        RegisterClassExW(&cls);
      }
      return true;
    }();
    (void)registered;
  }
  void TearDown() override {
    // Destroying the taskbar destroys its child windows with it.
    if (tray) DestroyWindow(tray);
  }
  // The taskbar at (1000, 1040); the toolbar at (100, 8) inside it.
  HWND Build(bool withPager) {
    tray = CreateWindowExW(0, L"Shell_TrayWnd", L"", WS_POPUP, 1000, 1040, 400, 40, nullptr, nullptr, nullptr, nullptr);
    HWND notify = Child(L"TrayNotifyWnd", tray, 0, 0, 300, 40);
    // The pager sits at 50 and the toolbar at 50 inside it, so both layouts put the toolbar 100
    // from the taskbar's left.
    HWND holder = withPager ? Child(L"SysPager", notify, 50, 0, 200, 40) : notify;
    return Child(L"ToolbarWindow32", holder, withPager ? 50 : 100, 8, 72, 24);
  }
  static HWND Child(const wchar_t* cls, HWND parent, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
  }
  HWND tray = nullptr;
};

TEST_F(TrayLocator, FindsTheButtonUnderThePointWithOrWithoutAPager) {
  for (bool pager : {true, false}) {
    const HWND toolbar = Build(pager);
    EXPECT_EQ(FindTrayToolbarWindow(), toolbar);
    // The toolbar starts at (1100, 1048) on the screen. This point is 50 into it, past 2 x 24 =
    // 48, so the third button answers with 1148 to 1172.
    const RECT third = GetTrayIconRect(POINT{1000 + 100 + 50, 1040 + 8 + 5});
    const RECT expected{1148, 1048, 1172, 1072};
    EXPECT_TRUE(EqualRect(&third, &expected)) << third.left << "," << third.top;
    const RECT unreported = GetTrayIconRect(POINT{1000 + 100 + 30, 1040 + 10});
    EXPECT_TRUE(IsRectEmpty(&unreported)) << "the button that could not be asked is skipped";
    // Clearing the member keeps TearDown from destroying the same window again, and the next round
    // must find its own taskbar, not this one.
    DestroyWindow(std::exchange(tray, nullptr));
  }
}

TEST_F(TrayLocator, NoNotificationAreaGivesAnEmptyRectangle) {
  EXPECT_EQ(FindTrayToolbarWindow(), nullptr);
  const RECT r = GetTrayIconRect(POINT{10, 10});
  EXPECT_TRUE(IsRectEmpty(&r));
  // A failed search must leave the caller's rectangle as it was.
  RECT untouched{1, 2, 3, 4};
  EXPECT_FALSE(FindTrayButtonRect(nullptr, POINT{0, 0}, &untouched));
  EXPECT_EQ(untouched.left, 1);
}

}  // namespace
