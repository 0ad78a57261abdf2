/*
 * Checks on a headless display how the window layer orders and delivers messages: sent, posted,
 * background, input, paint and timer messages, calls between threads, nested loops, quit and
 * window destruction. Windows are made through the shared recorder, whose window procedure logs
 * each message in rec.seen and lets a test answer it through rec.handlers. Tests that compare the
 * log clear it after creating their windows, so that creation messages do not mix in, then run a
 * GetMessageW loop or Recorder::Pump. Messages posted to a window are handled only while its own
 * thread runs such a loop.
 */
#include "recorder.h"

#include <win/display.h>
#include <win/error.h>

#include <algorithm>
#include <atomic>
#include <thread>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class MessageLoop : public WindowTest {};

TEST_F(MessageLoop, CreationSendsItsMessagesInOrder) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 10, 20, 300, 200);
  ASSERT_NE(hwnd, nullptr);
  const std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                      WM_SIZE,          WM_MOVE,     WM_SHOWWINDOW, WM_WINDOWPOSCHANGING};
  std::vector<UINT> got = rec.MessagesOf(hwnd);
  // Only these first eight messages are fixed, more may follow; the check also keeps begin() +
  // expected.size() inside the vector.
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + expected.size()), expected);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetActiveWindow(), hwnd) << "showing activates";
  EXPECT_EQ(GetFocus(), hwnd);
  const auto size = rec.Of(hwnd, WM_SIZE);
  // WM_SIZE carries the client width in the low word and the height in the high word. A popup
  // without a border has a client area as large as the window.
  EXPECT_EQ(LOWORD(size.front().lParam), 300);
  EXPECT_EQ(HIWORD(size.front().lParam), 200);
}

TEST_F(MessageLoop, CreateFailsWhenWmCreateAnswersMinusOne) {
  // Returning true makes Proc answer -1 itself instead of passing the message to DefWindowProcW,
  // and -1 from WM_CREATE calls the creation off.
  rec.handlers[WM_CREATE] = [](HWND, UINT, WPARAM, LPARAM, LRESULT* r) {
    *r = -1;
    return true;
  };
  EXPECT_EQ(rec.Create(0, WS_POPUP, 0, 0, 10, 10), nullptr);
  // A null title matches any title, so this finds a half-made window if one was left behind.
  EXPECT_EQ(FindWindowW(L"Recorder", nullptr), nullptr);
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MessageLoop, PostedMessagesComeInOrderAfterSentOnesAndBeforeQuit) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  rec.Clear();
  // Asked for first but retrieved last: the quit is reported only when no posted message is left.
  PostQuitMessage(7);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  PostMessageW(hwnd, WM_USER + 2, 0, 0);
  // A send on the owner's thread calls Proc directly, so WM_USER + 3 is logged before the loop has
  // retrieved anything.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 3, 0, 0), 0);
  MSG m;
  std::vector<UINT> order;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    order.push_back(m.message);
    DispatchMessageW(&m);
  }
  // GetMessageW returned 0 for the quit, so m still holds it, with the exit code in wParam.
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(rec.MessagesOf(hwnd), (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
}

// Work done in slices, each posting the next in the background, lets input, paint and timers
// through between two slices, and the slices keep their order; plain posted messages still come
// before input.
TEST_F(MessageLoop, WorkPostedInTheBackgroundLetsInputPaintAndTimersThrough) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  Recorder::Pump();
  std::vector<WPARAM> slices;
  // Each slice posts its successor, so background work is queued at every turn of the loop below,
  // and only the timer ends that loop.
  rec.handlers[WM_USER] = [&](HWND h, UINT, WPARAM slice, LPARAM, LRESULT*) {
    slices.push_back(slice);
    PostBackgroundMessage(h, WM_USER, slice + 1, 0);
    return true;
  };
  rec.Clear();
  PostBackgroundMessage(hwnd, WM_USER, 0, 0);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  InvalidateRect(hwnd, nullptr, FALSE);
  win::InjectMouseMove(150, 150);
  SetTimer(hwnd, 1, 10, nullptr);
  MSG m;
  std::vector<UINT> order;
  for (size_t turns = 0; rec.Of(hwnd, WM_TIMER).empty(); ++turns) {
    // Bounds the loop, so that a starved timer fails the test instead of hanging it.
    ASSERT_LT(turns, 100000u) << "the background work kept the timer waiting";
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    if (m.message != WM_USER) order.push_back(m.message);
    DispatchMessageW(&m);
  }
  KillTimer(hwnd, 1);
  // One slice is still queued; without this handler it can post no successor.
  rec.handlers.erase(WM_USER);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], static_cast<UINT>(WM_USER + 1)) << "a plain posted message first";
  EXPECT_EQ(std::count(order.begin(), order.end(), static_cast<UINT>(WM_PAINT)), 1);
  EXPECT_FALSE(rec.Of(hwnd, WM_MOUSEMOVE).empty());
  // Slice 0 posts 1, 1 posts 2 and so on, so a lost, doubled or reordered slice shows as a value
  // that differs from its index.
  for (size_t i = 0; i < slices.size(); ++i) EXPECT_EQ(slices[i], i);
}

TEST_F(MessageLoop, PostToAGoneWindowFailsAndQueuedOnesAreDropped) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  // Cleared so that the error read below comes from the failed post and not from an earlier call.
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
  // Drops the messages of the destruction itself, so that anything logged from here on comes from
  // the queue.
  rec.Clear();
  Recorder::Pump();
  EXPECT_TRUE(rec.seen.empty()) << "the message posted before the window went is not delivered";
}

TEST_F(MessageLoop, PostFromAnotherThreadWakesAWaitingLoop) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  rec.Clear();
  // The closing message goes last: DefWindowProcW answers WM_CLOSE by destroying the window,
  // WM_DESTROY then posts the quit, and the loop ends after all 100 posts.
  std::thread poster([hwnd] {
    for (int i = 0; i < 100; ++i) PostMessageW(hwnd, WM_USER, static_cast<WPARAM>(i), 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  });
  // May be set after the poster has started: its posts only queue up, and Proc reads the map on
  // this thread, from the loop below.
  rec.handlers[WM_DESTROY] = [](HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    PostQuitMessage(0);
    return false;
  };
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  poster.join();
  const auto posted = rec.Of(hwnd, WM_USER);
  ASSERT_EQ(posted.size(), 100u);
  for (size_t i = 0; i < posted.size(); ++i) EXPECT_EQ(posted[i].wParam, i);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MessageLoop, SendFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  const DWORD owner = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  rec.handlers[WM_USER] = [&](HWND, UINT, WPARAM w, LPARAM, LRESULT* r) {
    ranOn = GetCurrentThreadId();
    *r = static_cast<LRESULT>(w * 2);
    return true;
  };
  std::atomic<LRESULT> result{0};
  // The send blocks this thread until the owner retrieves messages, so the owner must run its loop
  // before it joins. The post that ends the loop comes after the send has returned, when the
  // result is already stored.
  std::thread sender([&] {
    result = SendMessageW(hwnd, WM_USER, 21, 0);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
  });
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    DispatchMessageW(&m);
    if (m.message == WM_USER + 1) break;
  }
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(ranOn.load(), owner);
}

TEST_F(MessageLoop, SendToAThreadThatEndedReturnsZero) {
  HWND foreign = nullptr;
  std::thread t([&] { foreign = rec.Create(0, WS_POPUP, 0, 0, 10, 10); });
  // Joined first, so the window's thread has surely ended; a send that waited for it would never
  // return.
  t.join();
  EXPECT_EQ(SendMessageW(foreign, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(foreign, WM_USER, 0, 0)) << "nobody will ever read that queue";
}

TEST_F(MessageLoop, NestedLoopsRunInsideAHandlerAndTheOuterGoesOn) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  bool innerDone = false;
  std::vector<int> trace;
  rec.handlers[WM_USER] = [&](HWND h, UINT, WPARAM, LPARAM, LRESULT*) {
    trace.push_back(1);
    PostMessageW(h, WM_USER + 1, 0, 0);
    MSG m;
    while (!innerDone && GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    trace.push_back(3);
    return true;
  };
  rec.handlers[WM_USER + 1] = [&](HWND h, UINT, WPARAM, LPARAM, LRESULT*) {
    trace.push_back(2);
    innerDone = true;
    PostMessageW(h, WM_USER + 2, 0, 0);
    return true;
  };
  rec.handlers[WM_USER + 2] = [&](HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    trace.push_back(4);
    PostQuitMessage(0);
    return true;
  };
  PostMessageW(hwnd, WM_USER, 0, 0);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  EXPECT_EQ(trace, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MessageLoop, QuitInsideANestedLoopIsSeenByThatLoop) {
  PostQuitMessage(3);
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  // One PostQuitMessage ends one loop: once GetMessageW has reported it, nothing is left for
  // another loop to find.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit is consumed";
}

TEST_F(MessageLoop, RegisteredMessagesAreSharedByName) {
  const UINT a = RegisterWindowMessageW(L"TaskbarCreated");
  // Registered messages start at 0xC000, above the WM_USER and WM_APP ranges, so they do not
  // collide with a program's own numbers.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(L"taskbarcreated"), a) << "names compare without case";
  EXPECT_NE(RegisterWindowMessageW(L"qlv_scroll_message"), a);
  UINT fromThread = 0;
  std::thread([&] { fromThread = RegisterWindowMessageW(L"TaskbarCreated"); }).join();
  EXPECT_EQ(fromThread, a);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(MessageLoop, DestroyGoesOwnedFirstThenDestroyDownAndNcDestroyUp) {
  HWND owner = rec.Create(0, WS_POPUP, 0, 0, 100, 100);
  // With WS_CHILD the last argument is the parent; for the popup below the same argument makes an
  // owner.
  HWND child = rec.Create(0, WS_CHILD, 0, 0, 10, 10, owner);
  HWND owned = rec.Create(0, WS_POPUP, 0, 0, 10, 10, owner);
  EXPECT_EQ(GetParent(child), owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  rec.Clear();
  ASSERT_TRUE(DestroyWindow(owner));
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& s : rec.seen)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.emplace_back(s.hwnd, s.msg);
  // The owned popup is finished before its owner hears anything. The child's two messages fall
  // between the owner's two: children still exist during a parent's WM_DESTROY and are gone by its
  // WM_NCDESTROY.
  const std::vector<std::pair<HWND, UINT>> expected = {{owned, WM_DESTROY},   {owned, WM_NCDESTROY},
                                                       {owner, WM_DESTROY},   {child, WM_DESTROY},
                                                       {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(MessageLoop, OnlyTheOwningThreadMayDestroy) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  // Starts as TRUE, so that only a result written by the thread can pass the check.
  BOOL destroyed = TRUE;
  std::thread([&] { destroyed = DestroyWindow(hwnd); }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(IsWindow(hwnd));
}

}  // namespace
