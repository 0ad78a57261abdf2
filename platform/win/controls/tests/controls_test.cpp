/*
 * Tests the edit, combo box, button and static controls as children of one parent window, built
 * afresh from a dialog template for each test. Most tests send messages straight to a control and
 * then look at its text and at the WM_COMMAND notifications the parent received. The last test
 * injects mouse input instead and pumps the queue, which also covers the way a click finds its
 * window. The parent's procedure records into globals that SetUp empties.
 */
#include <win/controls.h>
#include <win/dialog_template.h>
#include <win/display.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One WM_COMMAND taken apart: the control's id from the low word of wParam, the notification code
// from the high word.
struct Command {
  int id;
  WORD code;
};
// Global because the window procedure is a plain function without access to the fixture.
std::vector<Command> g_commands;
std::vector<POINT> g_parentClicks;

// Records what arrives and still leaves the handling to the default procedure.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
  if (msg == WM_LBUTTONDOWN) g_parentClicks.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::wstring Text(HWND hwnd) {
  wchar_t text[256];
  GetWindowTextW(hwnd, text, 256);
  return text;
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::UseDisplay(win::DisplayKind::Headless);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &ParentProc;
    cls.lpszClassName = L"ControlsTestParent";
    // Repeated for each test in the process, so the result is not checked.
    RegisterClassExW(&cls);
    m_tmpl.fontFace = L"MS Shell Dlg";
    m_tmpl.pointSize = 9;
    // Class, text, id, position, size and style, with places in dialog units. Tests fetch the
    // controls by the ids 10 to 15; the group box with -1 is never looked up.
    m_tmpl.items = {
        {WC_BUTTONW, L"group", -1, 0, 0, 200, 100, WS_VISIBLE | BS_GROUPBOX},
        {WC_EDITW, L"", 10, 10, 10, 80, 14, WS_VISIBLE | WS_TABSTOP},
        {WC_EDITW, L"", 11, 10, 30, 80, 14, WS_VISIBLE | ES_PASSWORD},
        {WC_COMBOBOXW, L"", 12, 100, 10, 80, 30, WS_VISIBLE | CBS_DROPDOWNLIST},
        {WC_COMBOBOXW, L"", 13, 100, 30, 80, 30, WS_VISIBLE | CBS_DROPDOWN | CBS_SORT},
        {WC_BUTTONW, L"OK", 14, 10, 60, 40, 14, WS_VISIBLE},
        {WC_STATICW, L"label", 15, 60, 60, 40, 8, WS_VISIBLE},
    };
    m_parent = CreateWindowExW(0, L"ControlsTestParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(CreateDialogItems(m_parent, m_tmpl));
    // Cleared after the controls exist, so anything they reported while being created does not
    // count in the tests.
    g_commands.clear();
    g_parentClicks.clear();
  }
  void TearDown() override { DestroyWindow(m_parent); }

  HWND Item(int id) { return GetDlgItem(m_parent, id); }

  DialogTemplate m_tmpl;
  HWND m_parent = nullptr;
};

TEST_F(ControlsTest, ItemsArePlacedInDialogUnits) {
  RECT rc;
  GetWindowRect(Item(10), &rc);
  // A horizontal dialog unit is a quarter of the font's average width, a vertical one an eighth of
  // its height. With 7 by 15 pixels, x = 10 gives 17, y = 10 gives 18 and a width of 80 gives 140.
  // The parent sits at the screen's origin without a frame, so screen positions can be compared
  // directly.
  EXPECT_EQ(rc.left, 10 * 7 / 4);
  EXPECT_EQ(rc.top, 10 * 15 / 8);
  EXPECT_EQ(rc.right - rc.left, 80 * 7 / 4);
  // The template's 30 units would be 56 pixels; for a combo box that height includes the list, so
  // the closed control must be lower.
  GetWindowRect(Item(12), &rc);
  EXPECT_LT(rc.bottom - rc.top, 30 * 15 / 8) << "a combo box is one line high";
  EXPECT_EQ(GetDlgCtrlID(Item(14)), 14);
  EXPECT_EQ(GetDlgItem(m_parent, 99), nullptr);
}

TEST_F(ControlsTest, EditTypesWithinItsLimitAndReportsChanges) {
  // With a limit of 3 the fourth character is refused.
  SendMessageW(Item(10), EM_LIMITTEXT, 3, 0);
  for (wchar_t c : std::wstring(L"abcd")) SendMessageW(Item(10), WM_CHAR, c, 0);
  EXPECT_EQ(Text(Item(10)), L"abc");
  SendMessageW(Item(10), WM_CHAR, L'\b', 0);
  EXPECT_EQ(Text(Item(10)), L"ab");
  // Three accepted characters and the backspace each report a change; the refused "d" reports
  // none.
  EXPECT_EQ(g_commands.size(), 4u);
  EXPECT_EQ(g_commands.back().id, 10);
  EXPECT_EQ(g_commands.back().code, EN_CHANGE);
  SetWindowTextW(Item(11), L"secret");
  EXPECT_EQ(Text(Item(11)), L"secret") << "the password style only hides the text";
}

TEST_F(ControlsTest, BalloonTipShowsUntilHidden) {
  EDITBALLOONTIP tip{sizeof tip, L"提示", L"text", TTI_INFO};
  std::wstring title, text;
  // Nothing is shown yet, so the query fails.
  EXPECT_FALSE(win::GetShownBalloonTip(Item(10), &title, &text));
  SendMessageW(Item(10), EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
  ASSERT_TRUE(win::GetShownBalloonTip(Item(10), &title, &text));
  EXPECT_EQ(title, L"提示");
  EXPECT_EQ(text, L"text");
  SendMessageW(Item(10), EM_HIDEBALLOONTIP, 0, 0);
  // The texts are not wanted here, and null is accepted for both.
  EXPECT_FALSE(win::GetShownBalloonTip(Item(10), nullptr, nullptr));
}

TEST_F(ControlsTest, DropDownListTextIsItsSelection) {
  const HWND list = Item(12);
  SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"b"));
  SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"a"));
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
  // Adding items selects none of them.
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(list), L"");
  EXPECT_EQ(SendMessageW(list, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(Text(list), L"a") << "an unsorted list keeps the order of adding";
  // An index past the end fails and also clears the selection, so the text becomes empty.
  EXPECT_EQ(SendMessageW(list, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(Text(list), L"");
  EXPECT_TRUE(g_commands.empty()) << "selections made by messages report nothing";
  // A key counts as user input and is reported, unlike CB_SETCURSEL. With nothing selected, Down
  // picks the first item, "b".
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Text(list), L"b");
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].code, CBN_SELCHANGE);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlsTest, SortedComboKeepsOrderAndSearchesByPrefix) {
  const HWND combo = Item(13);
  for (const wchar_t* text : {L"192.168.1.10", L"10.0.0.1", L"Beta"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  wchar_t item[64];
  SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), L"10.0.0.1");
  SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), L"Beta");
  struct Case {
    UINT msg;
    const wchar_t* text;
    LRESULT found;
  };
  for (const Case& c :
       {Case{CB_FINDSTRING, L"192.168.1.1", 1}, Case{CB_FINDSTRINGEXACT, L"192.168.1.1", CB_ERR},
        Case{CB_FINDSTRINGEXACT, L"beta", 2}, Case{CB_FINDSTRING, L"be", 2}, Case{CB_FINDSTRING, L"x", CB_ERR}})
    EXPECT_EQ(SendMessageW(combo, c.msg, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.text)), c.found) << c.text;
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Text(combo), L"10.0.0.1");
  // The selected text has 8 characters, so a limit of 10 leaves room for "23" and refuses the "4"
  // after it.
  SendMessageW(combo, CB_LIMITTEXT, 10, 0);
  for (wchar_t c : std::wstring(L"23")) SendMessageW(combo, WM_CHAR, c, 0);
  EXPECT_EQ(Text(combo), L"10.0.0.123");
  SendMessageW(combo, WM_CHAR, L'4', 0);
  EXPECT_EQ(Text(combo), L"10.0.0.123") << "typing stops at the limit";
  EXPECT_EQ(g_commands.back().code, CBN_EDITCHANGE);
  // CBS_DROPDOWN has an edit field, so its text need not be one of the items.
  SetWindowTextW(combo, L"free text");
  EXPECT_EQ(Text(combo), L"free text");
}

TEST_F(ControlsTest, ButtonsClickOnlyWhileEnabled) {
  SendMessageW(Item(14), BM_CLICK, 0, 0);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].id, 14);
  EXPECT_EQ(g_commands[0].code, BN_CLICKED);
  EnableWindow(Item(14), FALSE);
  SendMessageW(Item(14), BM_CLICK, 0, 0);
  // Still the one command from before the button was disabled.
  EXPECT_EQ(g_commands.size(), 1u);
}

TEST_F(ControlsTest, InjectedClicksReachButtonsAndPassStaticsAndDisabledControls) {
  // Clicks 3 pixels inside the control's corner. Injected input is queued, so the queue is emptied
  // before the result is looked at.
  auto click = [](HWND control) {
    RECT rc;
    GetWindowRect(control, &rc);
    win::InjectMouseMove(rc.left + 3, rc.top + 3);
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  click(Item(14));
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].code, BN_CLICKED);
  EXPECT_TRUE(g_parentClicks.empty());
  click(Item(15));
  ASSERT_EQ(g_parentClicks.size(), 1u) << "a static passes the click to its parent";
  RECT label;
  GetWindowRect(Item(15), &label);
  // The parent's client area starts at the screen's origin, so the recorded client position equals
  // the screen position clicked.
  EXPECT_EQ(g_parentClicks[0].x, label.left + 3);
  EnableWindow(Item(10), FALSE);
  click(Item(10));
  // One click came from the static, the second from the edit.
  EXPECT_EQ(g_parentClicks.size(), 2u) << "so does a disabled edit";
}

}  // namespace
