/*
 * Runs frame windows, application objects and modal dialogs on the headless display and checks how
 * each starts and ends. Frames report to one global trace because they delete themselves, leaving
 * no object to ask afterwards; SetUp empties it for each test. The dialogs live on the stack and
 * can be inspected after DoModal.
 */
#include <mfc/afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_teardownTrace;

// A frame that tears itself down the way the toolkit's frames do: its teardown runs once while
// the window exists (and destroys it) and once more from PostNcDestroy, after the window is gone.
class TwoStepFrame : public CFrameWnd {
 public:
  ~TwoStepFrame() override { g_teardownTrace.push_back("deleted"); }
  // The second call is nested in the first: DestroyWindow leads synchronously to OnDestroy and
  // then PostNcDestroy, which calls back here. By then the window test fails, so the lower branch
  // runs and the recursion ends.
  void Teardown() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
      g_teardownTrace.push_back("teardown with window");
      DestroyWindow();
      // The frame has already been deleted when DestroyWindow returns, so nothing after that call
      // may touch a member.
      return;
    }
    g_teardownTrace.push_back("teardown without window");
  }

 protected:
  afx_msg void OnClose() {
    g_teardownTrace.push_back("close");
    Teardown();
  }
  afx_msg void OnDestroy() {
    g_teardownTrace.push_back("destroy");
    CFrameWnd::OnDestroy();
  }
  void PostNcDestroy() override {
    g_teardownTrace.push_back("post nc destroy");
    Teardown();
    // The base version deletes the frame, so this call has to stay last.
    CFrameWnd::PostNcDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TwoStepFrame, CFrameWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    g_teardownTrace.clear();
  }
};

TEST_F(Frames, ClosingTearsDownTwiceThenDeletesTheFrame) {
  auto* frame = new TwoStepFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"frame", WS_POPUP, CRect(0, 0, 200, 100)));
  // Copied before closing, because the frame object no longer exists when the handle is checked.
  const HWND hwnd = frame->m_hWnd;
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(g_teardownTrace, (std::vector<std::string>{"close", "teardown with window", "destroy", "post nc destroy",
                                                       "teardown without window", "deleted"}));
  EXPECT_FALSE(IsWindow(hwnd));
}

class TestApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    auto* frame = new TwoStepFrame;
    frame->Create(nullptr, L"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100));
    m_pMainWnd = frame;
    // Posted, not sent: the close waits in the queue until the message loop runs, so InitInstance
    // returns with its frame still alive.
    frame->PostMessage(WM_CLOSE);
    return TRUE;
  }
  int ExitInstance() override {
    g_teardownTrace.push_back("exit instance");
    // Adding 5 to a base result of 0 gives 5, which shows that AfxWinMain returns this override's
    // value.
    return CWinApp::ExitInstance() + 5;
  }
};

TEST_F(Frames, TheLoopEndsWhenTheMainWindowGoes) {
  // AfxWinMain is not given the application object; constructing it is what makes it known, so it
  // must exist before the call.
  TestApp app;
  char program[] = "program";
  char option[] = "-t";
  char* argv[] = {program, option};
  EXPECT_EQ(AfxWinMain(2, argv), 5);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(g_teardownTrace.back(), "exit instance");
  EXPECT_NE(std::find(g_teardownTrace.begin(), g_teardownTrace.end(), "deleted"), g_teardownTrace.end());
  EXPECT_EQ(__argc, 2);
  EXPECT_STREQ(__wargv[1], L"-t");
  EXPECT_EQ(app.m_lpCmdLine, L"-t");
}

class RefusingApp : public CWinApp {
 public:
  BOOL InitInstance() override { return FALSE; }
  int ExitInstance() override { return 3; }
};

TEST_F(Frames, AnInitInstanceThatFailsRunsNoLoop) {
  RefusingApp app;
  PostMessageW(nullptr, WM_USER, 0, 0);  // would be taken by a loop
  char program[] = "program";
  char* argv[] = {program};
  EXPECT_EQ(AfxWinMain(1, argv), 3);
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_REMOVE)) << "no loop ran";
}

class AskDialog : public CDialog {
 public:
  bool initialised = false;
  BOOL OnInitDialog() override {
    initialised = true;
    // Posted so that the answer arrives through the modal loop, after initialisation has finished.
    PostMessageW(m_hWnd, WM_USER + 9, 0, 0);
    return CDialog::OnInitDialog();
  }

 protected:
  afx_msg LRESULT OnAnswer(WPARAM, LPARAM) {
    EndDialog(42);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AskDialog, CDialog)
ON_MESSAGE(WM_USER + 9, &AskDialog::OnAnswer)
END_MESSAGE_MAP()

TEST_F(Frames, ModalDialogReturnsItsResultAndFreesItsOwner) {
  CWnd owner;
  owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr);
  AskDialog dlg;
  dlg.m_pParentWnd = &owner;
  EXPECT_EQ(dlg.DoModal(), 42);
  EXPECT_TRUE(dlg.initialised);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(dlg.m_hWnd, nullptr) << "the dialog's window is gone";
  owner.DestroyWindow();
}

class EscDialog : public CDialog {
 public:
  bool ownerWasDisabled = false;
  BOOL OnInitDialog() override {
    // Recorded here because the owner is disabled only while the dialog is modal; after DoModal it
    // is enabled again.
    ownerWasDisabled = !::IsWindowEnabled(m_pParentWnd->m_hWnd);
    // No handler for the key exists in this class, so the IDCANCEL result comes from the default
    // dialog handling.
    win::InjectKey(VK_ESCAPE, true);
    return TRUE;
  }
};

TEST_F(Frames, EscapeCancelsADialogWhileItsOwnerIsDisabled) {
  CWnd owner;
  owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr);
  EscDialog dlg;
  dlg.m_pParentWnd = &owner;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(dlg.ownerWasDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

}  // namespace
