#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <win/display.h>
#include <win/raise_window.h>
#include <win/user.h>

namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

class RaiseWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = L"RaiseTarget";
    RegisterClassW(&cls);
    m_window =
        CreateWindowExW(0, L"RaiseTarget", L"call", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, m_window);
  }
  void TearDown() override { DestroyWindow(m_window); }

  // Pumps until the window is visible, at most 10 s.
  bool WaitVisible() {
    for (int i = 0; i < 1000 && !IsWindowVisible(m_window); ++i) {
      Pump();
      if (!IsWindowVisible(m_window)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return IsWindowVisible(m_window);
  }

  // Tests run side by side in several processes: each has a doorbell of its own.
  const std::wstring m_nameText = L"_raise_test_" + std::to_wstring(getpid());
  const wchar_t* m_name = m_nameText.c_str();
  HWND m_window = nullptr;
};

TEST_F(RaiseWindowTest, ARequestFromAnotherProcessShowsTheHiddenWindowInFrontWithTheFocus) {
  win::WindowRaiser raiser;
  ASSERT_TRUE(raiser.Start(m_name, m_window));
  const pid_t child = fork();
  if (child == 0) _exit(win::RequestRaise(m_name) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_EQ(0, WEXITSTATUS(status));
  ASSERT_TRUE(WaitVisible());
  EXPECT_EQ(m_window, GetForegroundWindow());
  EXPECT_EQ(m_window, GetFocus());
}

TEST_F(RaiseWindowTest, NobodyListensAfterStopAndASecondListenerIsRefused) {
  EXPECT_FALSE(win::RequestRaise(m_name));
  win::WindowRaiser first, second;
  ASSERT_TRUE(first.Start(m_name, m_window));
  EXPECT_FALSE(second.Start(m_name, m_window));
  first.Stop();
  EXPECT_FALSE(win::RequestRaise(m_name));
  // A doorbell whose listener is gone is taken over.
  EXPECT_TRUE(second.Start(m_name, m_window));
}

TEST_F(RaiseWindowTest, ARefusedSecondListenerLeavesTheFirstWindowAlone) {
  win::WindowRaiser first, second;
  ASSERT_TRUE(first.Start(m_name, m_window));
  EXPECT_FALSE(second.Start(m_name, m_window));
  // A ring would reach the window within microseconds; a fifth of a second shows there was none.
  for (int i = 0; i < 20; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(IsWindowVisible(m_window));
}

}  // namespace
