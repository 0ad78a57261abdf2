/*
 * Runs the seat client's windows on a headless display with a fake voice service, and checks
 * labels, buttons, rows, visibility and the tray icon after clicks, messages and time. The test
 * thread is the UI thread: a posted message waits until a test pumps, while a sent message or a
 * direct call to a handler takes effect at once. Front-desk messages come over the socket, which
 * needs a wait, or straight into the session through Deliver. Display, icons and port must be set
 * before the frame is made, because the seat connects soon after.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <ui/canvas.h>
#include <ui/edit.h>
#include <ui/label.h>
#include <win/clock.h>
#include <win/display.h>
#include <win/icon.h>
#include <win/shell.h>
#include <win/user.h>

#include "../src/chat_dlg.h"
#include "../src/client_messages.h"
#include "../src/flat_button_ex.h"
#include "../src/main_frame.h"
#include <net/protocol/voice_commands.h>
#include "../src/seat_controls.h"
#include "../src/seat_core.h"
#include "../src/seat_talk_list.h"
#include "fake_voice_service.h"

namespace {

// Handles what is queued for this thread's windows and returns once the queue is empty. It does
// not translate keys into characters, so tests type through SetText or OnChar.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Pumps until the condition holds, at most 10 s.
template <class P>
bool PumpUntil(P condition) {
  // If the condition already holds, nothing is pumped and queued messages stay queued; tests that
  // need those handled call Pump() afterwards. The condition is evaluated several times, so it
  // must have no side effects.
  for (int i = 0; i < 1000 && !condition(); ++i) {
    Pump();
    if (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Takes the posted messages of one kind for the window and hands them on; how many there were.
int DispatchPosted(HWND window, UINT message) {
  // The message is both the lower and the upper filter, so other kinds stay queued. One of the
  // same kind posted by the handler itself is taken and counted too.
  int count = 0;
  MSG m;
  while (PeekMessageW(&m, window, message, message, PM_REMOVE)) {
    ++count;
    DispatchMessageW(&m);
  }
  return count;
}

// Null means either that there is no tray entry or that the entry has no icon at the moment, as in
// the dark half of a blink.
HICON TrayIconShown() {
  const auto icons = win::GetTrayIcons();
  return icons.empty() ? nullptr : icons.front().icon;
}

// The seat client's windows on the headless display, with a stand-in voice service (or none).
class SeatWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first window or icon is made, so that none of them goes to a real
    // screen.
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    // The skin is not in the test's program folder: plain icons stand in.
    for (UINT id : {kConnectedIcon, kDisconnectedIcon}) {
      win::Image picture;
      picture.width = picture.height = 16;
      // 256 pixels are the 16 by 16 of the picture. The two icons get different colours so that
      // they can be told apart.
      picture.pixels.assign(256, id == kConnectedIcon ? 0xff2f8fdd : 0xff858585);
      win::SetIconResource(id, picture);
    }
    AfxSetConfigString(L"config", L"voiceport", std::to_wstring(m_service->Port()).c_str());
  }
  // Makes the frame and brings the client to the state after its start. A fatal failure in here
  // only returns from Open; the test body goes on.
  void Open(bool withService = true, const std::wstring& programText = L"") {
    if (!withService) m_service.reset();
    if (!withService) AfxSetConfigString(L"config", L"voiceport", L"1");  // nothing listens there
    m_frame = new CUIMainFrame(m_core, programText);
    ASSERT_TRUE(m_frame->Create(0, 0, 800, 560, L"seat", WS_POPUP, 0));
    // Handles what the frame posted to itself while it was created: showing the call window and
    // then making the chat window. Tests rely on both windows existing when Open returns.
    Pump();
    m_view = m_frame->MainView();
    ASSERT_NE(nullptr, m_view);
  }
  void TearDown() override {
    // Sent, not posted, so the frame has dealt with the close before the pointer is cleared. A
    // test that failed before the frame had a window skips this.
    if (m_frame && m_frame->m_hWnd) ::SendMessageW(m_frame->m_hWnd, WM_CLOSE, 0, 0);
    m_frame = nullptr;
    Pump();
    // Stops the threads while the core they work on still exists; the members are destroyed only
    // after TearDown.
    m_core.workers.Stop();
  }
  bool Connected() {
    return PumpUntil([&] { return m_frame->IsConnected(); });
  }
  // Sets the shared values and tells the frame the same two, so the windows see one consistent
  // state whichever they read.
  void Settings(bool chatAllowed, int interval) {
    m_core.settings.chatAllowed = chatAllowed;
    m_core.settings.callInterval = interval;
    ::SendMessageW(m_frame->m_hWnd, WM_SEAT_SETTINGS, chatAllowed, interval);
  }
  // Moves the clock one second at a time and pumps after each step, so every tick of a countdown
  // is handled in turn instead of the whole time passing in one jump.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      ClockAdvance(1000);
      Pump();
    }
  }
  // Front-desk messages "m<first>" on, handed to the session as the packet worker does.
  void Deliver(int first, int count) {
    for (int i = first; i < first + count; ++i) {
      const std::string json = "{\"msg_txt\":\"m" + std::to_string(i) + "\"}";
      const Bytes p = MakePackage(CMD_SENDMSG2CLIENT, i, json.c_str());
      m_core.session.OnPacket(p.data(), static_cast<DWORD>(p.size()));
    }
  }
  // These references are good only once the window has been made, so a test that skips Open must
  // not use Chat() too early.
  CallNetAdminDlg& Call() { return *m_view->m_callDlg; }
  CallNetAdminDlgEx& Chat() { return *m_view->ChatDlg(); }

  merix_testing::TempHome m_home;
  // Optional so that a test can take the service away halfway, or before the start; it is built at
  // once because SetUp needs its port.
  std::optional<FakeVoiceService> m_service{std::in_place};
  SeatCore m_core{[](std::string& n) {
    n = "seat-04";
    return true;
  }};
  CUIMainFrame* m_frame = nullptr;
  UIMainView* m_view = nullptr;
};

TEST_F(SeatWindowsTest, CallWindowShowsAfterStartAndTheTrayFollowsTheLink) {
  Open();
  EXPECT_TRUE(::IsWindowVisible(Call().m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(Chat().m_hWnd));
  ASSERT_EQ(1u, win::GetTrayIcons().size());
  ASSERT_TRUE(Connected());
  m_service->DropLink();
  // With the listener gone, the seat stays unlinked and the wait below cannot miss a short gap
  // between two links.
  m_service.reset();  // the heartbeat cannot come back
  EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsConnected(); }));
}

// The chat window costs about what the rest of the start does: it is made once the call window
// shows, hidden, and then shows the replies and the call's wait that came before it.
TEST_F(SeatWindowsTest, TheChatWindowIsMadeAfterTheCallWindowShowsWithWhatCameBefore) {
  m_core.settings.chatAllowed = true;
  // Open is not used, since its Pump would already make the chat window.
  m_frame = new CUIMainFrame(m_core, L"");
  ASSERT_TRUE(m_frame->Create(0, 0, 800, 560, L"seat", WS_POPUP, 0));
  m_view = m_frame->MainView();
  ASSERT_NE(nullptr, m_view);
  EXPECT_EQ(nullptr, m_view->m_chatDlg.get());
  // Handles this one message only. The request to make the chat window stays in the queue, which
  // is why there is still no chat window two lines on.
  ASSERT_EQ(1, DispatchPosted(m_frame->m_hWnd, WM_SEAT_AFTER_CREATE));
  EXPECT_TRUE(::IsWindowVisible(Call().m_hWnd));
  EXPECT_EQ(nullptr, m_view->m_chatDlg.get());
  // Not made yet when the link comes, a call leaves and two replies arrive.
  MSG making;
  ASSERT_TRUE(PeekMessageW(&making, m_frame->m_hWnd, WM_SEAT_MAKE_CHAT, WM_SEAT_MAKE_CHAT, PM_REMOVE));
  // This pumps everything, so the request to make the chat window had to be taken out of the queue
  // first; it is held in "making" until the call and the replies are in.
  ASSERT_TRUE(PumpUntil([&] { return m_frame->IsConnected(); }));
  m_view->CallAdmin(0);
  Deliver(1, 2);
  EXPECT_EQ(nullptr, m_view->m_chatDlg.get());
  DispatchMessageW(&making);
  ASSERT_NE(nullptr, m_view->m_chatDlg.get());
  Pump();
  EXPECT_FALSE(::IsWindowVisible(Chat().m_hWnd));
  // The call was made before this window existed, so the button must pick up the wait already
  // running.
  EXPECT_FALSE(Chat().m_callButton->IsEnabledWithParents());
  const auto rows = Chat().m_list->GetRows();
  ASSERT_EQ(3u, rows.size());  // the call, then the replies
  EXPECT_FALSE(rows[0].leftSide);
  EXPECT_EQ(L"m1", rows[1].cells.at(1));
  EXPECT_EQ(L"m2", rows[2].cells.at(1));
}

TEST_F(SeatWindowsTest, TheProgramTextFollowsBothWindowsTitles) {
  Open(true, L"A01");
  EXPECT_EQ(Call().Title(), L"QelvoOrvessa-客户端  A01");
  EXPECT_EQ(Chat().Title(), L"QelvoOrvessa-客户端  A01");
}

TEST_F(SeatWindowsTest, BlinkingTogglesTheTrayIconOnEachHalfSecondTick) {
  Open();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(m_service->Write(MakePackage(CMD_SENDMSG2CLIENT, 1, "{\"msg_txt\":\"come\"}")));
  // The reply may arrive before or after this close; either way the icon has to start blinking.
  Call().OnCloseClick();  // neither window in view
  ASSERT_TRUE(PumpUntil([&] { return m_frame->IsBlinking(); }));
  // Each half-second tick switches the icon; no tick ever waits on the UI thread.
  std::vector<bool> shown;
  for (int i = 0; i < 4; ++i) {
    ClockAdvance(CUIMainFrame::kBlinkHalfPeriodMs);
    Pump();
    shown.push_back(TrayIconShown() != nullptr);
  }
  // The icon is on when blinking starts, so the first tick hides it and the ticks then alternate.
  EXPECT_EQ((std::vector<bool>{false, true, false, true}), shown);
  m_view->OpenWindow(true, UIMainView::kOpenCallWindow);
  ::SendMessageW(m_frame->m_hWnd, WM_SEAT_TRAY, 0, kTrayChatRefreshed);
  EXPECT_FALSE(m_frame->IsBlinking());
  // Ending the blinking must leave an icon in the tray.
  EXPECT_NE(nullptr, TrayIconShown());
}

// The open call window counts the unread reply on its message button instead; the icon blinks
// once that window is closed.
TEST_F(SeatWindowsTest, AReplyBlinksTheTrayOnlyWhileTheCallWindowIsClosed) {
  Open();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(::IsWindowVisible(Call().m_hWnd));
  ASSERT_TRUE(m_service->Write(MakePackage(CMD_SENDMSG2CLIENT, 1, "{\"msg_txt\":\"come\"}")));
  ASSERT_TRUE(PumpUntil([&] { return Call().m_sendMsgButton->Count() == 1; }));
  Pump();  // the chat's refresh tells the frame
  EXPECT_FALSE(m_frame->IsBlinking());
  EXPECT_EQ(L"      收到吧台新信息", Call().m_sendMsgButton->GetText());
  Call().OnCloseClick();
  // No new message comes in: closing the window is enough to start the blinking for the reply that
  // is still unread.
  EXPECT_TRUE(PumpUntil([&] { return m_frame->IsBlinking(); }));
}

TEST_F(SeatWindowsTest, CallWhileTheLinkIsDownShowsItWasNotSentAndStartsNoWait) {
  Open(false);
  Call().OnCallClick();
  Pump();
  EXPECT_EQ(kCallNotSentText, Call().m_cooldownLabel->GetText());
  EXPECT_TRUE(Call().m_callButton->IsEnabledWithParents());
  // A call that never left starts no countdown, so the user can try again at once.
  EXPECT_FALSE(m_view->CooldownRunning());
  const auto rows = Chat().m_list->GetRows();
  ASSERT_EQ(1u, rows.size());
  // The failed call is still listed, with the mark appended to its text.
  EXPECT_EQ(std::wstring(L"呼叫网管") + kNotSentMark, rows[0].cells[1]);
}

TEST_F(SeatWindowsTest, AServiceThatNeverAnswersLeavesTheSeatUnlinkedAndItsCallNotSent) {
  // Set before Open, because the seat says hello soon after the frame is made and that first hello
  // must already go unanswered.
  m_service->SetAnswering(false);
  Open();
  // A slow run may see the link given up and a second hello by now: any number will do.
  ASSERT_FALSE(m_service->WaitForCommand(CMD_CLIENT_HELLO).empty());
  Pump();
  Call().OnCallClick();
  Pump();
  EXPECT_EQ(kCallNotSentText, Call().m_cooldownLabel->GetText());
  EXPECT_FALSE(m_view->CooldownRunning());
  EXPECT_FALSE(m_frame->IsConnected());
}

TEST_F(SeatWindowsTest, ChatMessageWhileTheLinkIsDownIsMarkedNotSent) {
  Open(false);
  Chat().m_edit->SetText(L"网速很慢");
  Chat().OnSend();
  Pump();
  const auto rows = Chat().m_list->GetRows();
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(std::wstring(L"网速很慢") + kNotSentMark, rows[0].cells[1]);
}

TEST_F(SeatWindowsTest, BothCallButtonsWaitTheServersIntervalAfterACallThatLeft) {
  Open();
  ASSERT_TRUE(Connected());
  Settings(true, 10);
  // Called from the chat window on purpose: the wait must hold the call window's button as well.
  Chat().OnCallClick();
  Pump();
  ASSERT_EQ(1u, m_service->WaitForCommand(CMD_CALLADMIN).size());
  Seconds(3);  // the chat window's button used to come back here
  EXPECT_FALSE(Chat().m_callButton->IsEnabledWithParents());
  EXPECT_FALSE(Call().m_callButton->IsEnabledWithParents());
  // Three of the ten seconds are gone, which leaves 7, shown with two digits as 07.
  EXPECT_EQ(L"温馨提示：相隔 07 秒再次呼叫", Call().m_cooldownLabel->GetText());
  Call().OnCallClick();  // refused while the wait runs
  // 3 and 7 seconds make up the whole interval of 10, so the wait ends exactly here and the label
  // goes back to the full interval.
  Seconds(7);
  EXPECT_TRUE(Chat().m_callButton->IsEnabledWithParents());
  EXPECT_TRUE(Call().m_callButton->IsEnabledWithParents());
  EXPECT_EQ(L"温馨提示：相隔 10 秒再次呼叫", Call().m_cooldownLabel->GetText());
  // Still one call: the click during the wait sent nothing.
  EXPECT_EQ(1u, m_service->WaitForCommand(CMD_CALLADMIN).size());
}

TEST_F(SeatWindowsTest, RefusalShowsOnlyWhileChatIsNotAllowed) {
  m_core.settings.chatAllowed = true;
  Open();
  EXPECT_EQ(L"", Call().m_refusalLabel->GetText());
  Settings(false, 30);
  EXPECT_EQ(kRefusalText, Call().m_refusalLabel->GetText());
  Call().OnSendMsgClick();  // the window stays, the refusal says why
  EXPECT_TRUE(::IsWindowVisible(Call().m_hWnd));
  // The click changes the refusal to a text with a run of 20 spaces, and that run is how the test
  // tells it from the plain refusal.
  EXPECT_NE(std::wstring::npos, Call().m_refusalLabel->GetText().find(std::wstring(20, L' ')));
  Settings(false, 30);  // the next heartbeat's same settings keep what the click said
  EXPECT_NE(std::wstring::npos, Call().m_refusalLabel->GetText().find(std::wstring(20, L' ')));
  Settings(true, 30);
  EXPECT_EQ(L"", Call().m_refusalLabel->GetText());
}

TEST_F(SeatWindowsTest, SettingsChangeTheIntervalShownOnlyWhileNoWaitRuns) {
  Open();
  ASSERT_TRUE(Connected());
  Settings(true, 5);
  EXPECT_EQ(L"温馨提示：相隔 05 秒再次呼叫", Call().m_cooldownLabel->GetText());
  Call().OnCallClick();
  Seconds(1);
  Settings(true, 120);
  // The wait began with 5 seconds and one has passed, so 4 remain; the new 120 is not taken up
  // until the wait is over.
  EXPECT_EQ(L"温馨提示：相隔 04 秒再次呼叫", Call().m_cooldownLabel->GetText());
  Seconds(4);
  EXPECT_EQ(L"温馨提示：相隔 120 秒再次呼叫", Call().m_cooldownLabel->GetText());
}

TEST_F(SeatWindowsTest, FrontDeskMessagesRaiseTheBadgeUntilTheChatIsShown) {
  m_core.settings.chatAllowed = true;
  Open();
  ASSERT_TRUE(Connected());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(m_service->Write(MakePackage(CMD_SENDMSG2CLIENT, i, "{\"msg_txt\":\"hi\"}")));
  // The messages cross a socket and a thread, so the count is waited for rather than read at once.
  ASSERT_TRUE(PumpUntil([&] { return Call().m_sendMsgButton->Count() == 5; }));
  EXPECT_EQ(L"      收到吧台新信息", Call().m_sendMsgButton->GetText());
  // Opening the chat marks the replies as read, which clears the count, restores the button's text
  // and hides the call window.
  m_view->OpenWindow(true, UIMainView::kOpenChatWindow);
  Pump();
  EXPECT_TRUE(::IsWindowVisible(Chat().m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(Call().m_hWnd));
  EXPECT_EQ(0, Call().m_sendMsgButton->Count());
  EXPECT_EQ(L"    发送信息给吧台", Call().m_sendMsgButton->GetText());
  EXPECT_EQ(5u, Chat().m_list->GetRows().size());
}

TEST_F(SeatWindowsTest, TrayClickWithUnreadOpensNothingWhileChatIsNotAllowed) {
  // No Settings call follows: the test rests on chat not being allowed until a setting says so.
  Open();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(m_service->Write(MakePackage(CMD_SENDMSG2CLIENT, 1, "{\"msg_txt\":\"hi\"}")));
  ASSERT_TRUE(PumpUntil([&] { return m_core.store.HasUnread(); }));
  // Hidden first, so a window that is visible at the end can only have been opened by the tray
  // click.
  Call().Hide();
  ASSERT_TRUE(win::InjectTrayEvent(m_frame->m_hWnd, CUIMainFrame::kTrayId, WM_LBUTTONDOWN));
  Pump();
  EXPECT_FALSE(::IsWindowVisible(Chat().m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(Call().m_hWnd));
}

TEST_F(SeatWindowsTest, AClickOnTheTrayWithAReplyUnreadOpensTheChatAndItsReleaseKeepsIt) {
  Open();
  ASSERT_TRUE(Connected());
  Settings(true, 30);
  ASSERT_TRUE(m_service->Write(MakePackage(CMD_SENDMSG2CLIENT, 1, "{\"msg_txt\":\"hi\"}")));
  ASSERT_TRUE(PumpUntil([&] { return m_core.store.HasUnread(); }));
  Call().Hide();
  // The press opens the chat, which marks the reply read; the release must not turn it into the call window.
  for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    ASSERT_TRUE(win::InjectTrayEvent(m_frame->m_hWnd, CUIMainFrame::kTrayId, message));
    // Pumping between press and release lets the press finish first, so the release meets a chat
    // that is open with nothing unread.
    Pump();
  }
  EXPECT_TRUE(::IsWindowVisible(Chat().m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(Call().m_hWnd));
}

TEST_F(SeatWindowsTest, EnterAndCtrlSSendTheTextAndClearTheEdit) {
  Open();
  ASSERT_TRUE(Connected());
  Chat().m_edit->SetText(L"要一瓶水");
  ::SendMessageW(Chat().m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
  // No pump is needed, since the key was sent and its handler has already run.
  EXPECT_EQ(L"", Chat().m_edit->GetText());
  Chat().m_edit->SetText(L"再来一瓶");
  ::SendMessageW(Chat().m_hWnd, WM_KEYDOWN, VK_CONTROL, 0);
  ::SendMessageW(Chat().m_hWnd, WM_KEYDOWN, 'S', 0);
  ::SendMessageW(Chat().m_hWnd, WM_KEYUP, VK_CONTROL, 0);
  EXPECT_EQ(2u, m_service->WaitForCommand(CMD_SENDMSG2MONITOR, 2).size());
  EXPECT_EQ(2u, m_core.store.Records().size());
}

TEST_F(SeatWindowsTest, ChatInputTakesAHundredCharactersAndBlinksOnlyWhileTheWindowShows) {
  Open();
  Settings(true, 30);
  EXPECT_FALSE(Chat().m_edit->IsAlwaysOnCaret());  // hidden at start
  m_view->OpenWindow(true, UIMainView::kOpenChatWindow);
  ASSERT_TRUE(::IsWindowVisible(Chat().m_hWnd));
  EXPECT_TRUE(Chat().m_edit->IsAlwaysOnCaret());
  EXPECT_EQ(CallNetAdminDlgEx::kMaxChars, Chat().m_edit->GetLimit());
  Chat().m_edit->OnChar(std::wstring(CallNetAdminDlgEx::kMaxChars, L'水'));
  // The edit is full, so this character must be refused and the text stay as it was.
  Chat().m_edit->OnChar(L"多");
  EXPECT_EQ(std::wstring(CallNetAdminDlgEx::kMaxChars, L'水'), Chat().m_edit->GetText());
  Chat().OnCloseClick();
  EXPECT_FALSE(Chat().m_edit->IsAlwaysOnCaret());
}

TEST_F(SeatWindowsTest, ABurstOfFrontDeskMessagesWakesTheWindowsOnce) {
  Open(false);
  Deliver(0, 50);
  // Nothing was pumped during the 50 deliveries, so a wake-up for each message would give 50 here.
  EXPECT_EQ(1, DispatchPosted(m_frame->m_hWnd, WM_SEAT_FRONTDESK));
  EXPECT_EQ(1, DispatchPosted(Chat().m_hWnd, WM_SEAT_CHAT_REFRESH));
  EXPECT_EQ(50u, Chat().m_list->GetRows().size());
  EXPECT_EQ(50, Call().m_sendMsgButton->Count());
  Deliver(50, 1);  // the next message wakes them again
  // Handling the first wake-up must allow the next one; otherwise this message would stay unseen.
  EXPECT_EQ(1, DispatchPosted(m_frame->m_hWnd, WM_SEAT_FRONTDESK));
  EXPECT_EQ(1, DispatchPosted(Chat().m_hWnd, WM_SEAT_CHAT_REFRESH));
  EXPECT_EQ(51u, Chat().m_list->GetRows().size());
}

TEST_F(SeatWindowsTest, NewMessagesAddRowsAndTheListFollowsTheStoresNewestRecords) {
  Open(false);
  Deliver(0, 3);
  Pump();
  UICanvas canvas(CallNetAdminDlgEx::kWidth, 300);
  // Painting is what cuts a row's text into lines. Those lines then serve as a sign that the row
  // was kept and not made anew.
  Chat().m_list->OnPaint(canvas);
  ASSERT_EQ(3u, Chat().m_list->GetRows().size());
  ASSERT_FALSE(Chat().m_list->GetRows()[0].lines.empty());
  Deliver(3, 1);
  Pump();
  // A reference, not a copy, so the checks after the next Pump see the list as it is then.
  const auto& rows = Chat().m_list->GetRows();
  ASSERT_EQ(4u, rows.size());
  EXPECT_FALSE(rows[0].lines.empty()) << "the earlier rows keep their cut lines: the list was not built again";
  EXPECT_EQ(L"m3", rows[3].cells[1]);
  Deliver(4, static_cast<int>(kChatStoreCap) + 100);
  Pump();
  ASSERT_EQ(kChatStoreCap, rows.size());
  EXPECT_EQ(L"m104", rows.front().cells[1]);
  // Messages run from m4 to m303, since 4 + 200 + 100 - 1 = 303. With a cap of 200 the newest ones
  // kept begin at m104, so m0 to m103 must have left the list.
  EXPECT_EQ(L"m303", rows.back().cells[1]);
}

}  // namespace
