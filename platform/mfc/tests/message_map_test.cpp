/*
 * Sends messages to windows made through CWnd and checks who answers them. The search starts at
 * the most derived class's map, goes on through the base maps, and ends at the window's previous
 * or default procedure. Handlers reveal themselves by distinct return values or by entries in a
 * global trace, which SetUp clears before each test. The last test covers a window that has no
 * CWnd object of its own.
 */
#include <mfc/afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_trace;

// The system assigns this number at run time, so the map entry names the variable g_ping instead
// of a constant.
UINT RegisteredPing() {
  static const UINT id = RegisterWindowMessageW(L"test_ping_message");
  return id;
}
const UINT g_ping = RegisteredPing();

class BaseWnd : public CWnd {
 public:
  int sizes = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_trace.push_back("base create");
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    ++sizes;
    CWnd::OnSize(type, cx, cy);
  }
  afx_msg LRESULT OnAnswer(WPARAM w, LPARAM) { return static_cast<LRESULT>(w + 1); }
  afx_msg LRESULT OnPing(WPARAM, LPARAM) { return 77; }
  afx_msg void OnSave() { g_trace.push_back("save"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(WM_USER + 1, &BaseWnd::OnAnswer)
ON_REGISTERED_MESSAGE(g_ping, &BaseWnd::OnPing)
ON_COMMAND(100, &BaseWnd::OnSave)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 protected:
  // For w = 4 this gives 40 where the base handler would give 5, so the result tells which entry
  // was used.
  afx_msg LRESULT OnAnswer(WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 10); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(WM_USER + 1, &DerivedWnd::OnAnswer)
END_MESSAGE_MAP()

class MessageMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    g_trace.clear();
  }
};

TEST_F(MessageMap, HandlersAreFoundUpTheClassChainAndTheRestGoesToTheDefault) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"标题", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
  EXPECT_EQ(g_trace, std::vector<std::string>{"base create"});
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  // Creation itself delivers a WM_SIZE; the test does not fix how many arrive.
  EXPECT_GE(wnd.sizes, 1);

  EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 4), 40) << "the derived class's entry wins";
  EXPECT_EQ(wnd.SendMessage(g_ping), 77);
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0));
  // Command 101 has no entry in either map, so the trace must stay at "base create" and "save".
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0));
  EXPECT_EQ(g_trace.back(), "save");
  EXPECT_EQ(g_trace.size(), 2u);
  EXPECT_EQ(wnd.GetWindowText(), L"标题") << "WM_GETTEXT went to the default handling";

  // DestroyWindow clears m_hWnd, so the handle is copied first for the lookup afterwards.
  const HWND hwnd = wnd.m_hWnd;
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_hWnd, nullptr) << "detached when the window went";
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 2) return 5;
  return DefWindowProcW(hwnd, msg, w, l);
}

TEST_F(MessageMap, WindowsOfOtherClassesKeepTheirOwnProcedureAsTheDefault) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &PlainProc;
  cls.lpszClassName = L"PlainForMfc";
  RegisterClassExW(&cls);
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, L"PlainForMfc", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // No map has an entry for this message, so the 5 can only come from PlainProc. The next message
  // is in the map and gives 2 * 10 = 20, so handlers still come before the class's own procedure.
  EXPECT_EQ(wnd.SendMessage(WM_USER + 2), 5);
  EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 2), 20);
  const HWND hwnd = wnd.m_hWnd;
  wnd.DestroyWindow();
  EXPECT_FALSE(IsWindow(hwnd));
}

class FocusWnd : public CWnd {
 public:
  CWnd* lostTo = nullptr;
  HWND lostToHandle = nullptr;

 protected:
  afx_msg void OnKillFocus(CWnd* next) {
    lostTo = next;
    // The handle is kept apart from the pointer because the object may be a temporary one.
    lostToHandle = next ? next->m_hWnd : nullptr;
    CWnd::OnKillFocus(next);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FocusWnd, CWnd)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

TEST_F(MessageMap, WindowsWithoutAnObjectArriveAsTemporaryObjects) {
  FocusWnd wnd;
  wnd.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &DefWindowProcW;
  cls.lpszClassName = L"Bare";
  RegisterClassExW(&cls);
  HWND bare = CreateWindowExW(0, L"Bare", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The window must hold the focus first, or moving it to the bare window would send no
  // WM_KILLFOCUS.
  wnd.SetFocus();
  ::SetFocus(bare);
  ASSERT_NE(wnd.lostTo, nullptr);
  EXPECT_EQ(wnd.lostToHandle, bare);
  EXPECT_EQ(CWnd::FromHandle(bare), wnd.lostTo) << "the same temporary until the map is emptied";
  // From here on lostTo must not be dereferenced; only the window handle is still used.
  AfxDeleteTempMap();
  EXPECT_TRUE(IsWindow(bare)) << "a temporary never destroys its window";
  DestroyWindow(bare);
  wnd.DestroyWindow();
}

}  // namespace
