// Modal boxes and dialogs: what the windows below them take meanwhile, how a box ends with the
// window it belongs to, and the hover of the view whose click opened one.
#include <ui/flat_button.h>
#include <ui/message_box.h>

#include <win/display.h>
#include <win/input.h>

#include "frame_fixture.h"

namespace {

constexpr UINT kTakeFocusBackLater = WM_APP + 7;

// A dialog that keeps the keyboard: when it loses the focus it takes it back, once the focus
// change has ended, as the console's dialogs do.
class GrabbingFrame : public CountingFrame {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTakeFocusBackLater) {
      ::SetFocus(m_hWnd);
      ::SetForegroundWindow(m_hWnd);
      return 0;
    }
    if (message == WM_KILLFOCUS) ::PostMessageW(m_hWnd, kTakeFocusBackLater, 0, 0);
    return CountingFrame::WindowProc(message, wParam, lParam);
  }
};

class Modal : public FrameTest {
 protected:
  static HWND Box() { return ::FindWindowW(nullptr, L"Box"); }
  UIRefPtr<CountingFrame> MakeFrameAt(CountingFrame* f, int x, const wchar_t* title) {
    UIRefPtr<CountingFrame> made(f);
    EXPECT_TRUE(made->Create(x, 100, 200, 150, title, WS_POPUP | WS_VISIBLE, 0));
    Pump();
    return made;
  }
  static void Close(const UIRefPtr<CountingFrame>& f) {
    if (f->m_hWnd) ::DestroyWindow(f->m_hWnd);
  }
  // Dispatches what is queued, at most the given number of messages: false when more keep coming.
  static bool Settles(int most = 1000) {
    MSG m;
    for (int i = 0; i < most; ++i) {
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return true;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    return false;
  }
};

TEST_F(Modal, ABoxWithoutOwnerShutsOutTheThreadsOtherWindowsForItsLifetime) {
  frame = MakeFrame(300, 200);
  UIRefPtr<CountingFrame> other = MakeFrameAt(new CountingFrame(), 500, L"Other");
  UIRefPtr<CountingFrame> disabledBefore = MakeFrameAt(new CountingFrame(), 700, L"Disabled");
  ::EnableWindow(disabledBefore->m_hWnd, FALSE);
  BOOL frameEnabled = TRUE, otherEnabled = TRUE, boxEnabled = FALSE, shadowEnabled = FALSE;
  During([&] {
    Pump();
    frameEnabled = ::IsWindowEnabled(frame->m_hWnd);
    otherEnabled = ::IsWindowEnabled(other->m_hWnd);
    boxEnabled = ::IsWindowEnabled(Box());
    auto* box = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(Box()));
    shadowEnabled = ::IsWindowEnabled(box->GetShadow()->m_hWnd);
    box->OnOK();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"Box", L"Clear the history?", nullptr, kMessageBoxOkCancel), 0);
  EXPECT_FALSE(frameEnabled);
  EXPECT_FALSE(otherEnabled);
  EXPECT_TRUE(boxEnabled);
  EXPECT_TRUE(shadowEnabled) << "the box's own shadow is not shut out";
  EXPECT_TRUE(::IsWindowEnabled(frame->m_hWnd));
  EXPECT_TRUE(::IsWindowEnabled(other->m_hWnd));
  EXPECT_FALSE(::IsWindowEnabled(disabledBefore->m_hWnd)) << "a window disabled before stays so";
  Close(other);
  Close(disabledBefore);
}

TEST_F(Modal, AClickOnAWindowBelowTheBoxReachesNothing) {
  frame = MakeFrame(300, 200);
  auto probe = frame->Add<ProbeView>(1, 10, 10, 100, 50);
  During([&] {
    Pump();
    ClickAt(20, 20);  // the box is centred on the desktop, away from this point
    static_cast<CMessageBoxDlg*>(CWnd::FromHandle(Box()))->OnCancel();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"Box", L"Sure?", nullptr, kMessageBoxOkCancel), -1);
  EXPECT_TRUE(probe->Only("down").empty());
  ClickAt(20, 20);
  EXPECT_EQ(probe->Only("down").size(), 1u) << "the window takes clicks again after the box";
}

TEST_F(Modal, ABoxOwnedByAWindowShutsOutOnlyItsOwnerAndEndsWhenTheOwnerHides) {
  frame = MakeFrame(300, 200);
  UIRefPtr<CountingFrame> other = MakeFrameAt(new CountingFrame(), 500, L"Other");
  BOOL ownerEnabled = TRUE, otherEnabled = FALSE;
  bool boxStayed = false;
  During([&] {
    Pump();
    ownerEnabled = ::IsWindowEnabled(frame->m_hWnd);
    otherEnabled = ::IsWindowEnabled(other->m_hWnd);
    ::ShowWindow(frame->m_hWnd, SW_HIDE);  // the dialog the box belongs to is cancelled underneath it
    During([&] {
      // Comes in the next loop that waits: the box's own when it outlived its owner.
      if (HWND box = Box(); box && ::IsWindowVisible(box)) {
        boxStayed = true;
        ::PostMessageW(box, WM_CLOSE, 0, 0);
      }
    });
  });
  EXPECT_EQ(ShowMessageBox(frame->m_hWnd, L"Box", L"The title may not be empty!", nullptr), -1);
  Pump();
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(otherEnabled);
  EXPECT_FALSE(boxStayed) << "the box went with the window it belongs to";
  EXPECT_EQ(Box(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(frame->m_hWnd));
  Close(other);
}

// The owner is enabled again before the box hides: otherwise the activation the box leaves skips
// the still disabled owner for another window, and the keys typed next go there.
TEST_F(Modal, TheWindowABoxBelongsToIsActiveAgainWhenTheBoxEnds) {
  frame = MakeFrame(300, 200);
  UIRefPtr<CountingFrame> other = MakeFrameAt(new CountingFrame(), 500, L"Other");
  ::SetForegroundWindow(frame->m_hWnd);
  Pump();
  During([&] {
    Pump();
    static_cast<CMessageBoxDlg*>(CWnd::FromHandle(Box()))->OnOK();
  });
  EXPECT_EQ(ShowMessageBox(frame->m_hWnd, L"Box", L"Nothing to send!", nullptr), 0);
  EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
  Close(other);
}

TEST_F(Modal, ABoxAboveADialogThatKeepsTheKeyboardHasItUntilItEnds) {
  UIRefPtr<CountingFrame> dialog = MakeFrameAt(new GrabbingFrame(), 100, L"Dialog");
  ::SetFocus(dialog->m_hWnd);
  Pump();
  bool settled = false;
  HWND focus = nullptr, box = nullptr;
  During([&] {
    settled = Settles();
    focus = ::GetFocus();
    box = Box();
    static_cast<CMessageBoxDlg*>(CWnd::FromHandle(Box()))->OnOK();
  });
  EXPECT_EQ(ShowMessageBox(dialog->m_hWnd, L"Box", L"Added", nullptr), 0);
  EXPECT_TRUE(settled) << "the dialog and the box took the focus from each other without end";
  EXPECT_EQ(focus, box);
  EXPECT_TRUE(Settles());
  EXPECT_EQ(::GetActiveWindow(), dialog->m_hWnd) << "the dialog is active again after the box";
  Close(dialog);
}

TEST_F(Modal, AButtonWhoseClickOpenedADialogLosesItsHoverWhenThePointerWentThere) {
  frame = MakeFrame(300, 200);
  auto button = frame->Add<UIFlatButton>(1, L"Add", 10, 10, 80, 30);
  UIRefPtr<CountingFrame> dialog;
  struct Opener {
    void Open() {
      dialog = UIRefPtr<CountingFrame>(new CountingFrame());
      ASSERT_TRUE(dialog->Create(500, 100, 200, 150, L"Dialog", WS_POPUP, 0));
      During([this] {
        Pump();
        win::InjectMouseMove(600, 150);  // onto the dialog
        Pump();
        ::ShowWindow(dialog->m_hWnd, SW_HIDE);
      });
      dialog->RunModal();
    }
    UIRefPtr<CountingFrame>& dialog;
  } opener{dialog};
  button->SetClickDelegate(UIDelegate<>(&opener, &Opener::Open));
  MoveTo(30, 20);
  ASSERT_EQ(button->GetState(), UIStateButton::kHover);
  Press(true);
  Press(false);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(button->GetState(), UIStateButton::kNormal);
  Close(dialog);
}

}  // namespace
