/*
 * Runs the modal dialogs on the headless display and answers them from outside. The dialog call
 * blocks on a thread of its own, while the test thread waits for the window, reads its controls
 * and clicks one by message. Only then may the test collect the future's result, since the call
 * does not return before the dialog is answered. The system menu test needs no second thread.
 */
#include <win/common_dialogs.h>
#include <win/controls.h>
#include <win/display.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The dialog window of another thread's modal loop, once it is there (bounded wait).
HWND WaitForDialog(const wchar_t* caption) {
  // The window appears on another thread at an unknown moment, hence the polling; a null result
  // after 10 s makes the caller's assertion fail.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Shown only once its controls are there.
    if (HWND box = FindWindowW(L"#32770", caption); box && IsWindowVisible(box)) return box;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nullptr;
}

// Reads at most 511 characters, which is ample for the texts used here.
std::wstring ItemText(HWND box, int id) {
  wchar_t text[512];
  GetDlgItemTextW(box, id, text, 512);
  return text;
}

class CommonDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { win::UseDisplay(win::DisplayKind::Headless); }
};

TEST_F(CommonDialogsTest, MessageBoxShowsItsTextUntilConfirmed) {
  auto shown =
      std::async(std::launch::async, [] { return MessageBoxW(nullptr, L"请输入密码!", L"标题", MB_ICONWARNING); });
  const HWND box = WaitForDialog(L"标题");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ItemText(box, IDC_MESSAGE_TEXT), L"请输入密码!");
  // SendMessageW returns once the dialog's thread has handled the click; get() below then waits
  // for MessageBoxW itself to return.
  SendMessageW(GetDlgItem(box, IDOK_BUTTON), BM_CLICK, 0, 0);
  EXPECT_EQ(shown.get(), IDOK_BUTTON);
  // The dialog must be gone by the time the call has returned.
  EXPECT_EQ(FindWindowW(L"#32770", L"标题"), nullptr);
}

// A box had one button whatever its flags asked for, and said "OK" on the desktop.
TEST_F(CommonDialogsTest, MessageBoxOffersTheButtonsItsFlagsAskFor) {
  struct Case {
    UINT type;
    std::vector<std::pair<int, std::wstring>> buttons;
    int pressed;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, {{IDOK_BUTTON, L"确定"}}, IDOK_BUTTON},
      {MB_OKCANCEL | MB_ICONQUESTION, {{IDOK_BUTTON, L"确定"}, {IDCANCEL_BUTTON, L"取消"}}, IDCANCEL_BUTTON},
      {MB_YESNO, {{IDYES_BUTTON, L"是"}, {IDNO_BUTTON, L"否"}}, IDNO_BUTTON},
      {MB_YESNOCANCEL, {{IDYES_BUTTON, L"是"}, {IDNO_BUTTON, L"否"}, {IDCANCEL_BUTTON, L"取消"}}, IDYES_BUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto shown = std::async(std::launch::async, [&] { return MessageBoxW(nullptr, L"继续?", L"问题", c.type); });
    const HWND box = WaitForDialog(L"问题");
    ASSERT_NE(box, nullptr);
    // The buttons from left to right.
    std::vector<std::pair<LONG, HWND>> placed;
    // Children are listed in window order, which need not match their places, so each button is
    // stored with its left edge for sorting.
    for (HWND item = GetWindow(box, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
      RECT rc;
      GetWindowRect(item, &rc);
      if (GetDlgCtrlID(item) != IDC_MESSAGE_TEXT) placed.emplace_back(rc.left, item);
    }
    // Pairs compare by their first member, here the left edge.
    std::sort(placed.begin(), placed.end());
    std::vector<std::pair<int, std::wstring>> buttons;
    for (const auto& [left, item] : placed) buttons.emplace_back(GetDlgCtrlID(item), ItemText(box, GetDlgCtrlID(item)));
    EXPECT_EQ(buttons, c.buttons);
    // The future must be finished within each round: the next box has the same caption, and
    // WaitForDialog could otherwise find the old one.
    SendMessageW(GetDlgItem(box, c.pressed), BM_CLICK, 0, 0);
    EXPECT_EQ(shown.get(), c.pressed);
  }
}

TEST_F(CommonDialogsTest, OpenFileGivesAnExistingPathOrNothingWhenCancelled) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "tolvane-open-test.mdb";
  // An empty file is enough, since OFN_FILEMUSTEXIST only asks for a regular file to be there.
  std::fclose(std::fopen(file.c_str(), "w"));
  // Starts one dialog and returns its future. The path buffer and the structure live on the
  // worker's stack, so the path is returned as a string of its own.
  auto ask = [] {
    return std::async(std::launch::async, [] {
      wchar_t path[260] = L"";
      // The literal's own terminator follows the last \0 and so ends the filter list.
      OPENFILENAMEW ofn{sizeof ofn, nullptr, L"x.mdb\0x.mdb\0", path, 260, L"选择", OFN_FILEMUSTEXIST, L"mdb"};
      const BOOL ok = GetOpenFileNameW(&ofn);
      return std::make_pair(ok, std::wstring(path));
    });
  };
  auto chosen = ask();
  HWND box = WaitForDialog(L"选择");
  ASSERT_NE(box, nullptr);
  // Cuts the four characters of ".mdb", so the file is found only if the dialog adds the default
  // extension.
  SetDlgItemTextW(box, IDC_FILE_NAME, file.wstring().substr(0, file.wstring().size() - 4).c_str());
  SendMessageW(GetDlgItem(box, IDOK_BUTTON), BM_CLICK, 0, 0);
  auto [ok, path] = chosen.get();
  EXPECT_TRUE(ok);
  EXPECT_EQ(path, file.wstring()) << "the default extension is added";

  auto cancelled = ask();
  box = WaitForDialog(L"选择");
  ASSERT_NE(box, nullptr);
  SendMessageW(GetDlgItem(box, IDCANCEL_BUTTON), BM_CLICK, 0, 0);
  EXPECT_FALSE(cancelled.get().first);
  std::filesystem::remove(file);
}

TEST_F(CommonDialogsTest, SystemMenuKeepsAppendedItems) {
  const HWND hwnd = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, 16, L"关于");
  // Asking again without revert must give the same menu. The separator counts as an item, so the
  // command is at index 1.
  const auto items = win::GetMenuItems(GetSystemMenu(hwnd, FALSE));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, 16u);
  EXPECT_EQ(items[1].text, L"关于");
  DestroyWindow(hwnd);
}

}  // namespace
