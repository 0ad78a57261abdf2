// The seat-call road inside the console: pushes from the voice service become rows, the badge and
// the alert; the chat window's reply leaves as 0xA011 and marks the seat answered.
#include "console_fixture.h"
#include "../../tests/package_bytes.h"

#include <calls/chat_window.h>
#include <shell/console_messages.h>
#include <shell/main_frame.h>
#include <shell/tray_alert.h>

#include <monitor/net_work.h>
#include <monitor/seat_push.h>
#include <net/text_conv.h>
#include <net/json/json_body.h>
#include <ui/canvas.h>
#include <ui/edit.h>
#include <ui/talk_list.h>
#include <ui/message_box.h>
#include <win/message_loop.h>

namespace {

// Seats are IPv4 addresses with the first octet in the lowest byte, so the last octet is the top
// byte: 0x04 at the top and 0x7F at the bottom.
constexpr DWORD kSeat = 0x0400007F;      // 127.0.0.4
constexpr DWORD kImpostor = 0x0500007F;  // 127.0.0.5

// The host goes into the JSON text unescaped, so a test's name must hold no quote or backslash.
// Ansi turns the whole text into the code page the pushes use.
std::string CallJson(const wchar_t* host) {
  return Ansi(
      (std::wstring(L"{\"create_time\":1700000000,\"host_name\":\"") + host + L"\",\"txt\":\"呼叫网管\"}").c_str());
}

// The JSON text a request to the service or the voice end carries.
Json::Value BodyJson(const std::vector<BYTE>& request) {
  package reader(const_cast<BYTE*>(request.data()), static_cast<DWORD>(request.size()));
  auto body = std::make_unique<char[]>(65536);
  reader.ReadStr65535(body.get());
  return ParseJsonBody(body.get());
}

// Runs the whole console frame between two recorders: the service's, which gets the chat replies,
// and a voice end of its own, which gets the spoken calls. Tests push calls in at one side and
// read the page's rows or the recorded requests at the other.
class CallRoadTest : public ConsoleFrameFixture {
 protected:
  void SetUp() override {
    // Calls the grandparent's SetUp directly, so that the voice end's port is in the context
    // before OpenFrame runs.
    ConsoleFixture::SetUp();
    voiceEnd = std::make_unique<loopback::RecordingPeer>();
    context->ports.voiceEnd = voiceEnd->Port();
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    page = frame->m_mainView->m_callPage.get();
    frame->m_mainView->SetVoiceEndState(true, 0x0100007F);
  }
  void TearDown() override {
    // The frame goes first; the voice end keeps its port open until then.
    ConsoleFrameFixture::TearDown();
    voiceEnd.reset();
  }

  size_t Rows() { return page->m_list->Rows().size(); }
  int Badge() { return frame->m_mainView->m_tabBar->GetBadgeCount(); }
  // Picks the chat replies out of all the service has received, by the command at byte 8. It asks
  // WaitFor for no minimum, so a test that expects a reply must pump until it is there.
  std::vector<std::vector<BYTE>> SentChats() {
    std::vector<std::vector<BYTE>> chats;
    for (auto& p : voice->WaitFor(0))
      if (U32At(p, 8) == CMD_SENDMSG2CLIENT) chats.push_back(p);
    return chats;
  }

  // Finds a row by the seat's address, as two seats may show the same name; -1 when the seat has
  // no row.
  int RowOf(DWORD seat) {
    for (size_t i = 0; i < Rows(); ++i)
      if (page->m_list->Rows()[i].tagLow == seat) return static_cast<int>(i);
    return -1;
  }
  // A point 5 pixels into a row, with rows 24 high starting at 50: row 0 gives 55, row 1 gives 79.
  static int RowY(int row) { return 50 + 24 * row + 5; }

  std::unique_ptr<loopback::RecordingPeer> voiceEnd;
  CallAdminView* page = nullptr;
};

TEST_F(CallRoadTest, CallsBecomeOneRowPerSeatWithTheBadgeAndTheAlert) {
  Push(SeatPush(CMD_CALLADMIN, kSeat, "{not json"));  // dropped, never a row
  Push(SeatPush(CMD_CALLADMIN, kSeat, CallJson(L"A01")));
  // A second call from the same address raises the count in cell 1 to "2" and adds no row; the
  // badge below counts seats, so it stays at 1.
  Push(SeatPush(CMD_CALLADMIN, kSeat, CallJson(L"A01")));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 1 && page->m_list->Rows()[0].cells[1] == L"2"; }));
  const auto& row = page->m_list->Rows()[0];
  EXPECT_EQ(row.cells[0], L"A01号机");
  EXPECT_EQ(row.cells[3], L"[呼叫网管]");
  EXPECT_EQ(Badge(), 1);
  ASSERT_TRUE(PumpUntil([] { return !CallTrayAlert().IsHidden(); }));
  EXPECT_EQ(CallTrayAlert().CountText(), L"1");
}

// Each batch changes only the rows of the seats it names; the list stays what a whole rebuild
// would make of the records: by name, then address, renamed seats moved, gone seats removed.
TEST_F(CallRoadTest, RowsFollowTheirSeatsOneByOneInTheOrderOfAWholeRebuild) {
  // Hands the package straight to the view, past the socket, so a batch's changes gather until the
  // test itself calls UpdateChangedRows.
  auto deliver = [&](DWORD command, DWORD seat, const std::string& json) {
    std::vector<BYTE> bytes = SeatPush(command, seat, json);
    package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
    frame->m_mainView->OnNetMsg(reader);
  };
  // A fixed seed gives the same sequence in every run, so a failing batch can be repeated. The
  // shift drops the low bits, which repeat after short periods in such a generator. From 7 the
  // state becomes 3429651764, shifted 13397077, and modulo 60 that is 37: the first seat is
  // 127.0.0.38.
  unsigned state = 7;
  auto next = [&state](unsigned range) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % range;
  };
  for (int batch = 0; batch < 40; ++batch) {
    for (int i = 0; i < 25; ++i) {
      // Sixty addresses share twenty names, so batches hold both seats of equal name, ordered by
      // address, and seats that call again under a new name and have to move.
      const DWORD seat = 0x0000007F | ((1 + next(60)) << 24);
      const std::wstring name = L"P" + std::to_wstring(next(20));
      // About one event in ten reports a seat gone, whether or not it has a row. The package
      // carries the number of seats, here 1, and then their addresses.
      if (next(10) == 0) {
        std::vector<BYTE> gone(PACKAGE_BUFFER_SIZE);
        package p;
        p.Init(gone.data(), CMD_QUERY_OFFLINE_CLIENTS, 0);
        p.WriteU32(1);
        p.WriteU32(seat);
        package reader(gone.data(), p.Length());
        frame->m_mainView->OnNetMsg(reader);
      } else {
        deliver(CMD_CALLADMIN, seat, CallJson(name.c_str()));
      }
    }
    page->UpdateChangedRows();
    std::vector<std::vector<std::wstring>> shown, whole;
    for (const auto& row : page->m_list->Rows()) shown.push_back(row.cells);
    // The expected list is formatted afresh from the records, so any row the step-by-step update
    // misplaced, kept or missed makes the two differ.
    for (CallRow& row : page->m_records.FormatRows()) whole.push_back({row.name, row.count, row.time, row.status});
    ASSERT_EQ(shown, whole) << "after batch " << batch;
  }
}

TEST_F(CallRoadTest, TheChatReplyReachesTheServiceAndAnswersTheSeat) {
  Push(SeatPush(CMD_CALLADMIN, kSeat, CallJson(L"A01")));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 1; }));
  size_t bubbles = 0;
  // Set up before the double click, because that call does not return while the chat is open; the
  // lambda must both send and close, or the test would hang there.
  During([&] {
    HWND chat = page->m_records.GetChatWnd(kSeat);
    ASSERT_NE(chat, nullptr);
    auto* window = static_cast<CallNetAdminDlgEx*>(CWnd::FromHandle(chat));
    // Counted before OnSend, so it covers only what the chat opens with.
    bubbles = window->m_bubbles->GetRows().size();
    window->OnSend();  // the standard reply the input starts with
    window->OnClose();
  });
  page->m_list->OnLButtonDblClk(20, 55);  // runs the chat window until it is hidden
  EXPECT_EQ(bubbles, 1u);
  ASSERT_TRUE(PumpUntil([&] { return SentChats().size() == 1; }));
  const Json::Value json = BodyJson(SentChats()[0]);
  EXPECT_EQ(JsonText(json, "msg_host"), "A01");
  // The address travels as the decimal text of the DWORD: 0x0400007F is "67108991".
  EXPECT_EQ(JsonText(json, "msg_ip"), std::to_string(kSeat));
  EXPECT_EQ(JsonText(json, "msg_txt"), Ansi(L"您的请求服务台已经收到，网管马上过去将竭诚为你服务！"));
  EXPECT_GT(JsonInt(json, "msg_time"), 0);
  EXPECT_EQ(page->m_list->Rows()[0].cells[3], L"【已回复】");
  EXPECT_EQ(page->CountUnreplied(), 0);
}

TEST_F(CallRoadTest, TheReplyFromASeatsRowGoesToItsAddressWhicheverSeatTookItsName) {
  Push(SeatPush(CMD_CALLADMIN, kSeat, CallJson(L"A07")));
  Push(SeatPush(CMD_CALLADMIN, kImpostor, CallJson(L"A07")));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }));
  for (const auto& row : page->m_list->Rows()) EXPECT_EQ(row.cells[0], L"A07号机");
  // Both rows read the same, so only the address tells which one to click.
  const int seatRow = RowOf(kSeat);
  ASSERT_GE(seatRow, 0);
  During([&] {
    HWND chat = page->m_records.GetChatWnd(kSeat);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(page->m_records.GetChatWnd(kImpostor), nullptr);
    auto* window = static_cast<CallNetAdminDlgEx*>(CWnd::FromHandle(chat));
    window->OnSend();
    window->OnClose();
  });
  page->m_list->OnLButtonDblClk(20, RowY(seatRow));
  ASSERT_TRUE(PumpUntil([&] { return SentChats().size() == 1; }));
  const Json::Value json = BodyJson(SentChats()[0]);
  EXPECT_EQ(JsonText(json, "msg_ip"), std::to_string(kSeat));
  EXPECT_EQ(JsonText(json, "msg_host"), "A07");
  EXPECT_TRUE(page->m_records.FindSeat(kSeat)->replied);
  EXPECT_FALSE(page->m_records.FindSeat(kImpostor)->replied);
  EXPECT_EQ(page->CountUnreplied(), 1);
}

// A cell shows the name followed by "号机". Cutting the cell "A号机B号机" at the first mark would give
// "A", which is the other seat's name, so the row has to act by its address.
TEST_F(CallRoadTest, ARowsChatAndCallAgainActOnItsOwnSeatWhenItsNameHoldsTheRowMark) {
  Push(SeatPush(CMD_CALLADMIN, kSeat, CallJson(L"A号机B")));
  Push(SeatPush(CMD_CALLADMIN, kImpostor, CallJson(L"A")));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }));
  const int seatRow = RowOf(kSeat);
  ASSERT_GE(seatRow, 0);
  EXPECT_EQ(page->m_list->Rows()[seatRow].cells[0], L"A号机B号机");

  const int button = page->m_list->GetWidth() - 50;  // in the last column: "再次呼叫"
  page->m_list->OnLButtonDown(button, RowY(seatRow));
  page->m_list->OnLButtonUp(button, RowY(seatRow));
  // The spoken call goes to the voice end, not to the service, and carries the bare name without
  // the row's mark.
  const auto jobs = voiceEnd->WaitFor(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(U32At(jobs[0], 8), CMD_CALLADMIN_VOICE);
  const Json::Value json = BodyJson(jobs[0]);
  EXPECT_EQ(JsonText(json, "voice_host"), Ansi(L"A号机B"));
  EXPECT_EQ(JsonText(json, "voice_txt"), Ansi(L"呼叫网管"));

  HWND seatChat = nullptr, otherChat = nullptr;
  During([&] {
    seatChat = page->m_records.GetChatWnd(kSeat);
    otherChat = page->m_records.GetChatWnd(kImpostor);
    if (seatChat) static_cast<CallNetAdminDlgEx*>(CWnd::FromHandle(seatChat))->OnClose();
  });
  page->m_list->OnLButtonDblClk(20, RowY(seatRow));
  EXPECT_NE(seatChat, nullptr);
  EXPECT_EQ(otherChat, nullptr);
}

TEST_F(CallRoadTest, AGoneSeatLeavesTheListAndItsChatRefusesToSend) {
  Push(SeatPush(CMD_CALLADMIN, kSeat, CallJson(L"A01")));
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 1; }));
  // Created directly instead of by a double click, so no modal loop runs and the chat stays open
  // while its seat goes offline.
  UIRefPtr<CallNetAdminDlgEx> chat(new CallNetAdminDlgEx(kSeat, L"A01", page));
  chat->m_request = CallAdminView::Request(page, &CallAdminView::OnPanelRequest);
  ASSERT_TRUE(chat->Create(0, 0, 560, 480, L"A01", WS_POPUP, 0));

  std::vector<BYTE> offline(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(offline.data(), CMD_QUERY_OFFLINE_CLIENTS, 0);
  p.WriteU32(1);
  p.WriteU32(kSeat);
  // Trimmed so that the push holds only the bytes written, not the whole buffer.
  offline.resize(p.Length());
  Push(offline);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 0; }));
  EXPECT_EQ(Badge(), 0);

  std::wstring shown;
  // The refusal is a modal box inside OnSend, so the lambda that reads and closes it has to be set
  // up first.
  During([&] {
    HWND box = FindWindowW(nullptr, L"提示");
    ASSERT_NE(box, nullptr);
    auto* dialog = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box));
    shown = dialog->GetMessageText();
    dialog->OnOK();
  });
  chat->OnSend();
  EXPECT_EQ(shown, L"客户机已离线");
  EXPECT_EQ(chat->m_bubbles->GetRows().size(), 1u);  // nothing shown as sent
  DestroyWindow(chat->m_hWnd);
  // Handles what is still queued, so that a reply posted late would show in the check below.
  Pump();
  EXPECT_TRUE(SentChats().empty());
}

TEST_F(CallRoadTest, AnAlertClosedWithAltF4DoesNotEndTheConsole) {
  HWND alert = CallTrayAlert().Window();
  SendMessageW(alert, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(alert));
  EXPECT_TRUE(CallTrayAlert().IsHidden());
  EXPECT_TRUE(CallTrayAlert().IsDismissed());
  MSG quit;
  // Looks for a quit message without removing it; closing the alert must only hide it and mark it
  // dismissed.
  EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(CallRoadTest, ThePointerRestingOnTheAlertsLinkShowsItsTip) {
  const HWND tip = CallTrayAlert().ToolTip();
  ASSERT_NE(tip, nullptr);
  SendMessageW(CallTrayAlert().Window(), WM_MOUSEMOVE, 0, MAKELPARAM(120, 90));
  // The tip comes up only after messages are pumped, but leaving the link hides it within the sent
  // mouse move, so the later check needs no pumping.
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
  wchar_t text[32] = {};
  GetWindowTextW(tip, text, 32);
  EXPECT_STREQ(text, L"点击查看详情");
  SendMessageW(CallTrayAlert().Window(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));  // off the link
  EXPECT_FALSE(IsWindowVisible(tip));
}

}  // namespace
