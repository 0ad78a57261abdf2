/*
 * Covers the life of a frame's window: creation, repainting, timers, the shadow, showing and
 * hiding, modal loops, stacking and teardown. Many effects arrive through the message queue, so
 * tests act, pump, and only then look at the result. Time moves only where a test advances the
 * clock, which makes tick counts exact. Windows opened besides the fixture's own frame must be
 * destroyed by the test, because the fixture's teardown expects none to be left.
 */
#include <ui/frame_shadow.h>
#include <win/clock.h>
#include <win/display.h>

#include "frame_fixture.h"

namespace {

using FrameLife = FrameTest;

TEST_F(FrameLife, ThreeInvalidatesBeforeThePumpGiveOneRepaint) {
  frame = MakeFrame(300, 200);
  UIRefPtr<ProbeView> a(frame->Add<ProbeView>(1, 10, 10, 20, 20));
  UIRefPtr<ProbeView> b(frame->Add<ProbeView>(2, 100, 50, 30, 40));
  // Clears the requests made while the views were added, so the counts below start from a settled
  // frame.
  Pump();
  const int redraws = frame->redraws;
  const uint64_t presented = win::GetPresentCount(frame->m_hWnd);

  a->Invalidate();
  b->Invalidate();
  a->Invalidate();
  // The rectangle is position and size: (10, 10)-(30, 30) joined with (100, 50)-(130, 90) spans
  // 120 by 80 from (10, 10).
  EXPECT_EQ(frame->GetDirtyRect(), (UIRect{10, 10, 120, 80})) << "the requests are joined";
  Pump();
  EXPECT_EQ(frame->redraws, redraws + 1);
  EXPECT_EQ(win::GetPresentCount(frame->m_hWnd), presented + 1);
  EXPECT_EQ(frame->GetDirtyRect(), UIRect{}) << "emptied by the repaint";
}

TEST_F(FrameLife, InvalidateBeforeTheWindowExistsIsDropped) {
  UIRefPtr<CountingFrame> unborn(new CountingFrame());
  UIRefPtr<ProbeView> v(unborn->Add<ProbeView>(1, 0, 0, 10, 10));
  v->Invalidate();
  EXPECT_EQ(unborn->GetDirtyRect(), UIRect{});
  // No window means no window teardown to drop the frame's reference to itself, so the test runs
  // both steps by hand, Destroy first.
  unborn->Destroy();
  unborn->Release();  // the self reference of a frame whose window never came
}

// A caret switched on in a dialog's constructor blinks once the dialog's window exists.
TEST_F(FrameLife, ATimerSetBeforeTheWindowExistsStartsWithIt) {
  frame = UIRefPtr<CountingFrame>(new CountingFrame());
  UIRefPtr<ProbeView> v(frame->Add<ProbeView>(1, 0, 0, 10, 10));
  // Accepted although there is no window yet; the request is kept until Create.
  ASSERT_TRUE(v->SetTimer(1, 100));
  ClockAdvance(100);
  Pump();
  EXPECT_EQ(v->ticks, 0);
  ASSERT_TRUE(frame->Create(100, 100, 200, 100, nullptr, WS_POPUP | WS_VISIBLE, 0));
  for (int i = 0; i < 2; ++i) {
    ClockAdvance(100);
    Pump();
  }
  // Exactly one tick per advance after Create; the 100 ms that passed before it bring no extra
  // tick.
  EXPECT_EQ(v->ticks, 2);
}

TEST_F(FrameLife, RepaintDrawsTheTreeInOrderWithClipsAndWithoutHiddenViews) {
  frame = MakeFrame(200, 100);
  frame->background = 0xff202020;
  UIRefPtr<ProbeView> panel(frame->Add<ProbeView>(1, 10, 10, 100, 60));
  panel->color = 0xff0000ff;
  // In the window this view spans x from 60 to 160 and y from 10 to 30, but the panel ends at x =
  // 110. So (70, 15) shows its colour, and (130, 15) shows the background once the panel clips.
  UIRefPtr<ProbeView> over(panel->Add<ProbeView>(2, 50, 0, 100, 20));  // sticks out of its parent
  over->color = 0xffff0000;
  UIRefPtr<ProbeView> hidden(frame->Add<ProbeView>(3, 150, 50, 20, 20));
  hidden->color = 0xff00ff00;
  hidden->SetVisible(false);
  panel->SetClip(true);
  frame->Invalidate();
  Pump();
  const win::Image shot = win::GetPresentedImage(frame->m_hWnd);
  ASSERT_EQ(shot.width, 200);
  EXPECT_EQ(shot.At(5, 5), 0xff202020u) << "frame background";
  EXPECT_EQ(shot.At(20, 50), 0xff0000ffu) << "panel";
  EXPECT_EQ(shot.At(70, 15), 0xffff0000u) << "the later child lies on top";
  EXPECT_EQ(shot.At(130, 15), 0xff202020u) << "clipped to the panel";
  EXPECT_EQ(shot.At(160, 60), 0xff202020u) << "hidden views are not painted";
}

// The second view runs beside the first as a control: its three ticks prove that the clock kept
// delivering after the first timer ended.
TEST_F(FrameLife, TimerStopsWhenOnTimerAnswersFalse) {
  frame = MakeFrame(200, 100);
  UIRefPtr<ProbeView> once(frame->Add<ProbeView>(1, 0, 0, 10, 10));
  UIRefPtr<ProbeView> ticking(frame->Add<ProbeView>(2, 0, 0, 10, 10));
  once->keepTimer = false;
  ASSERT_TRUE(once->SetTimer(7, 100));
  ASSERT_TRUE(ticking->SetTimer(8, 100));
  for (int i = 0; i < 3; ++i) {
    ClockAdvance(100);
    Pump();
  }
  EXPECT_EQ(once->ticks, 1);
  EXPECT_EQ(ticking->ticks, 3);
  EXPECT_FALSE(frame->HasTimer(once.get(), 7));
  EXPECT_TRUE(frame->HasTimer(ticking.get(), 8));
}

// A timer is identified by its view together with its id, so the shared id 1000 must neither merge
// the two timers nor let one kill reach both.
TEST_F(FrameLife, TwoViewsKeepTimersOfTheSameIdApart) {
  frame = MakeFrame(200, 100);
  UIRefPtr<ProbeView> first(frame->Add<ProbeView>(1, 0, 0, 10, 10));
  UIRefPtr<ProbeView> second(frame->Add<ProbeView>(2, 0, 0, 10, 10));
  ASSERT_TRUE(first->SetTimer(1000, 100));
  ASSERT_TRUE(second->SetTimer(1000, 100));
  ClockAdvance(100);
  Pump();
  EXPECT_EQ(first->ticks, 1);
  EXPECT_EQ(second->ticks, 1);
  first->KillTimer(1000);
  ClockAdvance(100);
  Pump();
  EXPECT_EQ(first->ticks, 1);
  EXPECT_EQ(second->ticks, 2) << "killing one view's timer leaves the other's running";
}

TEST_F(FrameLife, DestroyingAViewStopsItsTimers) {
  frame = MakeFrame(200, 100);
  UIRefPtr<ProbeView> v(frame->Add<ProbeView>(1, 0, 0, 10, 10));
  ASSERT_TRUE(v->SetTimer(1, 50));
  ASSERT_TRUE(v->SetTimer(2, 50));
  v->Destroy();
  // Both timers must go with the view, without a KillTimer call for either. The clock then passes
  // two full periods to show that no late tick arrives.
  EXPECT_EQ(frame->GetTimerCount(), 0u);
  ClockAdvance(100);
  Pump();
  EXPECT_EQ(v->ticks, 0);
}

TEST_F(FrameLife, ClosingDestroysTwiceAndTheSecondRunTearsTheTreeDown) {
  frame = MakeFrame(300, 200);
  UIRefPtr<ProbeView> child(frame->Add<ProbeView>(1, 10, 10, 50, 50));
  ASSERT_TRUE(child->SetTimer(1, 100));
  // Both handles are copied while they are valid, since the frame no longer holds a window handle
  // by the second Destroy.
  const HWND hwnd = frame->m_hWnd;
  const HWND shadow = frame->GetShadow()->m_hWnd;
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(frame->windowAtDestroy, (std::vector<bool>{true, false})) << "before and after the window goes";
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindow(shadow));
  // The test's own reference keeps the child alive past the teardown, so its cut links to parent
  // and window can be inspected.
  EXPECT_FALSE(child->GetParent());
  EXPECT_EQ(child->GetHWND(), nullptr);
  EXPECT_EQ(frame->GetTimerCount(), 0u);
  EXPECT_EQ(frame->GetRefCount(), 1) << "only this test's reference is left";
}

TEST_F(FrameLife, CreatedReachesEveryViewBelowTheRootParentsFirst) {
  // Appends its id to a shared log when the creation notice arrives, which turns the order of
  // delivery into something comparable.
  struct Created : UIView {
    Created(const UIRefPtr<UIView>& parent, std::vector<int>* log, int id) : UIView(parent, id), log(log) {}
    void OnCreated() override { log->push_back(GetId()); }
    std::vector<int>* log;
  };
  std::vector<int> log;
  UIRefPtr<CountingFrame> f(new CountingFrame());
  UIRefPtr<Created> a(f->Add<Created>(&log, 1));
  UIRefPtr<Created> a1(a->Add<Created>(&log, 11));
  UIRefPtr<Created> b(f->Add<Created>(&log, 2));
  ASSERT_TRUE(f->Create(0, 0, 100, 100, nullptr, WS_POPUP, 0));
  EXPECT_TRUE(log.empty()) << "delivered from the queue";
  // Hands the frame to the fixture, whose teardown then destroys the window.
  frame = f;
  Pump();
  // Each branch is finished before the next sibling: 1, its child 11, then 2. Going level by level
  // would give 1, 2, 11.
  EXPECT_EQ(log, (std::vector<int>{1, 11, 2}));
}

TEST_F(FrameLife, ShadowFollowsTheFrameAndShowsTheSkinPicture) {
  frame = MakeFrame(300, 200);
  const HWND shadow = frame->GetShadow()->m_hWnd;
  EXPECT_TRUE(IsWindowVisible(shadow));
  MoveWindow(frame->m_hWnd, 50, 60, 400, 300, TRUE);
  Pump();
  RECT rc;
  GetWindowRect(shadow, &rc);
  // The shadow reaches 9 pixels out at the left and top and 15 at the right and bottom: 50 - 9 =
  // 41, and 50 + 400 + 15 = 465.
  EXPECT_EQ(rc.left, 41);
  EXPECT_EQ(rc.top, 51);
  EXPECT_EQ(rc.right, 465);
  EXPECT_EQ(rc.bottom, 375);
  ShowWindow(frame->m_hWnd, SW_HIDE);
  // Checked without a pump, so the shadow has to hide within the ShowWindow call itself.
  EXPECT_FALSE(IsWindowVisible(shadow));
}

TEST_F(FrameLife, MaximisingFillsTheWorkAreaFromTheOrigin) {
  frame = MakeFrame(300, 200, true);
  RECT usual;
  // The work area belongs to the display, not to the frame, so the old value is saved and put back
  // at the end. The checks between use EXPECT, which carries on after a mismatch and still reaches
  // that restore.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &usual, 0);
  win::SetWorkArea(RECT{0, 0, 1280, 984});
  ShowWindow(frame->m_hWnd, SW_MAXIMIZE);
  Pump();
  RECT rc;
  GetWindowRect(frame->m_hWnd, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 1280);
  EXPECT_EQ(rc.bottom, 984);
  EXPECT_EQ(frame->GetWidth(), 1280);
  EXPECT_EQ(frame->GetCanvas()->GetHeight(), 984);
  win::SetWorkArea(usual);
}

// A frame never shown (a tray program's main frame) has no canvas: its megabytes wait for the
// first repaint once it shows, at the size it has by then.
TEST_F(FrameLife, AFrameHasNoCanvasUntilItShows) {
  for (const bool layered : {false, true}) {
    SCOPED_TRACE(layered ? "layered" : "plain");
    frame = UIRefPtr<CountingFrame>(new CountingFrame());
    frame->background = 0xff336699;
    ASSERT_TRUE(frame->Create(100, 100, 300, 200, nullptr, WS_POPUP | (layered ? WS_THICKFRAME : 0), 0));
    // Resized while hidden, so the canvas made later must take 320 x 240 and not the 300 x 200
    // given to Create.
    SetWindowPos(frame->m_hWnd, nullptr, 120, 90, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    EXPECT_EQ(frame->GetCanvas(), nullptr);
    EXPECT_EQ(frame->GetWidth(), 320) << "laid out all the same";
    ShowWindow(frame->m_hWnd, SW_SHOW);
    Pump();
    ASSERT_NE(frame->GetCanvas(), nullptr);
    EXPECT_EQ(frame->GetCanvas()->GetWidth(), 320);
    EXPECT_EQ(frame->GetCanvas()->GetHeight(), 240);
    const win::Image shown = win::GetPresentedImage(frame->m_hWnd);
    ASSERT_EQ(shown.width, 320);
    // This point lies outside the original 300 x 200, so its colour proves that the enlarged area
    // was painted.
    EXPECT_EQ(shown.At(310, 230), 0xff336699u);
    // The next pass replaces the frame reference, so this window has to be destroyed while it can
    // still be reached.
    DestroyWindow(frame->m_hWnd);
    frame.Reset();
    Pump();
  }
}

TEST_F(FrameLife, ModalLoopEndsWhenTheWindowIsHidden) {
  frame = MakeFrame(200, 100);
  ShowWindow(frame->m_hWnd, SW_HIDE);
  // Hides the frame's window from inside the loop; answering false makes the timer a single shot.
  struct Hider : UIView {
    using UIView::UIView;
    bool OnTimer(UINT_PTR) override {
      ShowWindow(GetHWND(), SW_HIDE);
      return false;
    }
  };
  UIRefPtr<Hider> hider(frame->Add<Hider>(1));
  // An interval of 0 needs no clock advance, which the test could not make while the modal loop
  // holds control.
  ASSERT_TRUE(hider->SetTimer(1, 0));
  frame->RunModalLoop();
  EXPECT_FALSE(IsWindowVisible(frame->m_hWnd));
  EXPECT_TRUE(IsWindow(frame->m_hWnd));
}

}  // namespace

namespace {

TEST_F(FrameLife, ModalLoopLeavesTheQuitForTheOuterLoop) {
  frame = MakeFrame(200, 100);
  // Posted before the loop starts, so the loop meets the quit while its window is still visible.
  // Afterwards the message must be in the queue again with its exit code 3, or an outer loop would
  // never learn that it should end.
  PostQuitMessage(3);
  frame->RunModalLoop();
  EXPECT_TRUE(IsWindowVisible(frame->m_hWnd)) << "the loop ended on the quit, not on the window";
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(FrameLife, ZOrderLockKeepsThePlaceButSendToBottomStillWorks) {
  frame = MakeFrame(200, 100);
  UIRefPtr<CountingFrame> other(new CountingFrame());
  ASSERT_TRUE(other->Create(400, 100, 100, 100, nullptr, WS_POPUP | WS_VISIBLE, 0));
  Pump();
  // Walks down the stacking order from the upper window; true only if the lower one turns up
  // somewhere beneath it, not necessarily right below.
  const auto below = [](HWND upper, HWND lower) {
    for (HWND h = GetWindow(upper, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
      if (h == lower) return true;
    return false;
  };
  // The window created last starts on top; without this the lock check below would prove nothing.
  ASSERT_TRUE(below(other->m_hWnd, frame->m_hWnd));
  frame->SetZOrderLock(true);
  BringWindowToTop(frame->m_hWnd);
  EXPECT_TRUE(below(other->m_hWnd, frame->m_hWnd)) << "still below the other frame";
  // The lock holds back raising, but this explicit request passes, and the lock is still set
  // afterwards.
  frame->SendToBottom();
  EXPECT_EQ(GetWindow(frame->m_hWnd, GW_HWNDNEXT), nullptr) << "the last window of all";
  EXPECT_TRUE(frame->IsZOrderLocked());
  // The fixture destroys only its own frame, so this second window must go here.
  DestroyWindow(other->m_hWnd);
}

}  // namespace

// The two heights are set to different values to show that they are kept apart, and 0 is accepted
// as a height rather than read as a return to the default.
TEST_F(FrameLife, TitleAndBottomBarHeightsStartAt22And40) {
  frame = MakeFrame(200, 100);
  EXPECT_EQ(frame->GetTitleBarHeight(), 22);
  EXPECT_EQ(frame->GetBottomBarHeight(), 40);
  frame->SetTitleBarHeight(30);
  frame->SetBottomBarHeight(0);
  EXPECT_EQ(frame->GetTitleBarHeight(), 30);
  EXPECT_EQ(frame->GetBottomBarHeight(), 0);
}
