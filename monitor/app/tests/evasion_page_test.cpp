// The fee-evasion page and its white-list dialog on the headless display: what the user's
// commands queue, how the lists fill from the workers' results, and what the dialog refuses.
#include "console_fixture.h"
#include "evasion_packages.h"

#include <shell/console_messages.h>
#include <evasion/evasion_page.h>

#include <arpa/inet.h>

#include <algorithm>

namespace {

// The main frame's part for the page: WM_EVASION_UPDATE goes to it.
class PageFrame : public UIFrame {
 public:
  // Stays null until MakePage sets it; WindowProc checks for that, so an update that comes before
  // the page is set or after TearDown clears it goes to the base class.
  UIRefPtr<CChargeView> page;

 protected:
  // MakePage gives the page this frame's window handle, so an update posted there comes back to
  // the page on the thread that pumps messages. A test that waits for rows therefore has to pump,
  // not just sleep.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_EVASION_UPDATE && page) {
      page->OnEvasionUpdate(static_cast<EvasionUpdate>(lParam));
      return 0;
    }
    return UIFrame::WindowProc(message, wParam, lParam);
  }
};

// The addresses are deliberately out of order, both as text and as numbers, so a sorted column
// can't be mistaken for list order. They are stored as inet_addr returns them, in network byte
// order.
std::vector<EvasionEntry> FiveSeats() {
  return {{L"PC-01", inet_addr("192.168.0.1"), 100, 200, 130},
          {L"PC-02", inet_addr("10.0.0.2"), 100, 200, 140},
          {L"PC-03", inet_addr("10.0.0.1"), 100, 200, 150},
          {L"PC-04", inet_addr("172.16.0.9"), 100, 200, 160},
          {L"PC-05", inet_addr("10.1.0.1"), 100, 200, 170}};
}

class EvasionPageTest : public ConsoleFixture {
 protected:
  // The frame has to exist before any page, which takes both the frame and its window handle. Each
  // test then makes its own page, with the cloud port it needs.
  void SetUp() override {
    ConsoleFixture::SetUp();
    frame = UIRefPtr<PageFrame>(new PageFrame());
    ASSERT_TRUE(frame->Create(0, 0, 800, 535, L"page", WS_POPUP | WS_VISIBLE, 0));
  }
  // The page goes first, while the frame and its window still exist. Clearing the reference before
  // DestroyWindow keeps WindowProc from calling a destroyed page during the window's last
  // messages.
  void TearDown() override {
    if (frame->page) frame->page->Destroy();
    frame->page = nullptr;
    DestroyWindow(frame->m_hWnd);
    ConsoleFixture::TearDown();
  }
  // The page's workers are left running; a test that wants to read the queue stops them itself.
  // The rectangle fills the frame below its top part: 62 + 473 = 535, the frame's height.
  CChargeView& MakePage(WORD cloudPort) {
    frame->page = UIRefPtr<CChargeView>(new CChargeView(
        frame, 1029, EvasionEndpoints{L"127.0.0.1", cloudPort, 0, 0, nullptr}, frame->m_hWnd, context->options));
    frame->page->SetRect(0, 62, 800, 473);
    return *frame->page;
  }
  // A page whose workers are stopped: what the user does stays in the queue to be read.
  CChargeView& PageWithoutWorkers(const std::vector<EvasionEntry>& current) {
    CChargeView& page = MakePage(context->ports.cloud);
    // Stopped before the list is stored, so that no worker takes a queued request before the test
    // reads it.
    page.Requests().Stop();
    // The list goes in as package bytes, so the page parses it just as it would a reply to 3331.
    auto bytes = CurrentEvasionsPackage(current, 0);
    package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
    page.Requests().StoreCurrentList(reader);
    // An EXPECT, because an ASSERT can't be used in a function that returns a value. A failed wait
    // is recorded and the test goes on with the page as it is.
    EXPECT_TRUE(PumpUntil([&] { return page.m_list->Rows().size() == current.size(); }));
    return page;
  }
  // Empties the queue as it reads, in the order of queueing, so a second call returns only what
  // was queued since. It gives a full picture only while the workers are stopped; otherwise they
  // take requests too.
  std::vector<EvasionOp> Queued(CChargeView& page) {
    std::vector<EvasionOp> ops;
    while (auto op = page.Requests().PopCmd()) ops.push_back(std::move(*op));
    return ops;
  }

  UIRefPtr<PageFrame> frame;
};

// The workers run here, but the test pumps no messages between making the page and checking it, so
// it sees the state the page starts with.
TEST_F(EvasionPageTest, ANewPageShowsTheCurrentTabWithNoEvasionsAndTheAgentAbsent) {
  CChargeView& page = MakePage(context->ports.cloud);
  EXPECT_TRUE(page.CurrentTab());
  EXPECT_EQ(page.m_currentTab->GetText(), L"> 正在逃费(0)");
  EXPECT_EQ(page.m_historyTab->GetText(), L"> 历史逃费(0)");
  EXPECT_FALSE(page.AgentConnected());
  EXPECT_TRUE(page.m_list->Rows().empty());
  EXPECT_TRUE(page.m_list->OperationMode());
  EXPECT_TRUE(page.m_restartAllButton->IsVisible());
  EXPECT_FALSE(page.m_refreshButton->IsVisible());
  page.SetChargeAgentState(true);
  EXPECT_TRUE(page.AgentConnected());
}

TEST_F(EvasionPageTest, AStoredCurrentListFillsTheListAndTheTabTitleCountsIt) {
  CChargeView& page = PageWithoutWorkers(FiveSeats());
  EXPECT_EQ(page.m_currentTab->GetText(), L"> 正在逃费(5)");
  const auto& first = page.m_list->Rows()[0].cells;
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0], L"PC-01");
  EXPECT_EQ(first[1], L"192.168.0.1");
  // The package carried begin 100, end 200 and duration 130 for this seat, yet this cell shows
  // dashes: a current evasion gets no value in the fourth column.
  EXPECT_EQ(first[3], L"------");
}

TEST_F(EvasionPageTest, ARowButtonQueuesItsSeatsRequestInsteadOfSendingIt) {
  CChargeView& page = PageWithoutWorkers(FiveSeats());
  page.OnRowButton(0, L"PC-02", L"10.0.0.2");
  page.OnRowButton(1, L"PC-03", L"10.0.0.1");
  // Button 2 adds nothing to this queue: three clicks leave two requests.
  page.OnRowButton(2, L"PC-03", L"10.0.0.1");
  const auto ops = Queued(page);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, EVASION_OP_RESTART);
  EXPECT_EQ(ops[0].ipv4, inet_addr("10.0.0.2"));
  EXPECT_EQ(ops[1].op, EVASION_OP_SHUTDOWN);
  page.OnShowHistory();
  // Drops whatever the change of tab queued, so that the last check sees only what the row button
  // does.
  Queued(page);
  page.OnRowButton(0, L"PC-02", L"10.0.0.2");  // the history tab has no seat actions
  EXPECT_TRUE(Queued(page).empty());
}

// The position matters as well as the count: request i must carry the address of row i.
TEST_F(EvasionPageTest, RestartAllQueuesOneRequestPerRowInListOrder) {
  CChargeView& page = PageWithoutWorkers(FiveSeats());
  page.OnRestartAll();
  const auto ops = Queued(page);
  ASSERT_EQ(ops.size(), 5u);
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(ops[i].op, EVASION_OP_RESTART);
    EXPECT_EQ(ops[i].ipv4, FiveSeats()[i].ipv4);
  }
  // With no rows left there is no seat to address, so the command for all seats queues nothing.
  page.m_list->RemoveAll();
  page.OnShutdownAll();
  EXPECT_TRUE(Queued(page).empty());
}

TEST_F(EvasionPageTest, ClearingTheHistoryNeedsTheConfirmationAndOneBoxAtATime) {
  CChargeView& page = PageWithoutWorkers(FiveSeats());
  // Starts as true so that the test fails if the code meant to run while the box is open never
  // ran.
  bool secondClickQueued = true;
  // Set up before the click, because OnClearHistoryButton doesn't return until its box is closed.
  // The nested call runs inside that wait.
  During([&] {
    page.OnClearHistoryButton();  // while the box is open: nothing
    secondClickQueued = page.Requests().QueuedCount() > 0;
    CloseOpenMessageBox(true);
  });
  page.OnClearHistoryButton();
  EXPECT_FALSE(secondClickQueued);
  auto ops = Queued(page);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, EVASION_OP_CLEAR_HISTORY);
  // The request records whether the list had rows when it was made; here it had five.
  EXPECT_TRUE(ops[0].listShowsRows);
  // The same road with the box declined: the click must leave the queue empty.
  During([] { CloseOpenMessageBox(false); });
  page.OnClearHistoryButton();
  EXPECT_TRUE(Queued(page).empty());
}

TEST_F(EvasionPageTest, HistoryHeaderClicksSortByAddressInHostOrderAndCurrentHeaderClicksDoNothing) {
  // Answers by the command at offset 8 of the request: 3332 gets the five seats, any other command
  // a package without a body. The current list thus stays empty while the history fills.
  loopback::RecordingPeer cloud("127.0.0.1", 0, [](const std::vector<BYTE>& request) {
    return U32At(request, 8) == 3332 ? HistoryPackage(FiveSeats(), 0) : EvasionPackage(U32At(request, 8), nullptr);
  });
  CChargeView& page = MakePage(cloud.Port());
  // Made on the current tab, where it must not count. If it did, the next header click could be
  // taken for the second one and sort ascending instead of descending.
  page.OnHeaderClick(1);
  EXPECT_TRUE(page.m_list->Rows().empty());
  page.OnShowHistory();
  ASSERT_TRUE(PumpUntil([&] { return page.m_list->Rows().size() == 5; }));
  EXPECT_EQ(page.m_historyTab->GetText(), L"> 历史逃费(5)");
  EXPECT_FALSE(page.m_list->OperationMode());
  // Reads the column anew at each call, since every sort changes the order of the rows.
  const auto addresses = [&] {
    std::vector<std::wstring> column;
    for (const auto& row : page.m_list->Rows()) column.push_back(row.cells[1]);
    return column;
  };
  page.OnHeaderClick(1);  // the first click sorts descending
  EXPECT_EQ(addresses(),
            (std::vector<std::wstring>{L"192.168.0.1", L"172.16.0.9", L"10.1.0.1", L"10.0.0.2", L"10.0.0.1"}));
  page.OnHeaderClick(1);
  EXPECT_EQ(addresses().front(), L"10.0.0.1");
  EXPECT_EQ(addresses().back(), L"192.168.0.1");
}

TEST_F(EvasionPageTest, TheContextMenuCommandQueuesTheSelectedSeatsForTheWhiteList) {
  CChargeView& page = PageWithoutWorkers(FiveSeats());
  // Nothing is selected yet, so the command must not queue an empty request.
  page.OnOwnerCmd(CChargeView::OP_ADD_SELECTED_WHITE_USERS, L"");
  EXPECT_TRUE(Queued(page).empty());
  // Row i starts at top + i * rowHeight, and 5 px more lands inside it. The clicks hit rows 1 and
  // 3, PC-02 and PC-04; the held Control key adds the second to the selection instead of replacing
  // the first.
  const int rowHeight = page.m_list->m_rowHeight, top = page.m_list->m_headerHeight;
  page.m_list->OnLButtonDown(5, top + rowHeight + 5);
  page.m_list->OnLButtonUp(5, top + rowHeight + 5);
  page.m_list->OnKeyDown(VK_CONTROL);
  page.m_list->OnLButtonDown(5, top + 3 * rowHeight + 5);
  page.m_list->OnLButtonUp(5, top + 3 * rowHeight + 5);
  page.m_list->OnKeyUp(VK_CONTROL);
  page.OnOwnerCmd(CChargeView::OP_ADD_SELECTED_WHITE_USERS, L"");
  const auto ops = Queued(page);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, EVASION_OP_ADD_WHITE);
  // Each seat is name:address and the seats are joined by "|", which is why the dialog refuses
  // both characters in a typed name.
  EXPECT_EQ(ops[0].text, L"PC-02:10.0.0.2|PC-04:172.16.0.9");
}

// Needs running workers, unlike the queue tests: the selection may go only after a request has
// been sent and its reply has come back through the frame.
TEST_F(EvasionPageTest, TheSelectionIsClearedOnceTheServiceTookTheSeatsForTheWhiteList) {
  loopback::RecordingPeer cloud("127.0.0.1", 0, [](const std::vector<BYTE>& request) {
    return EvasionPackage(U32At(request, 8), [&](package& p) {
      if (U32At(request, 8) != 3329) return;
      p.WriteU32(1);
      p.WriteWStr(L"PC-02");
    });
  });
  CChargeView& page = MakePage(cloud.Port());
  auto bytes = CurrentEvasionsPackage(FiveSeats(), 0);
  package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
  page.Requests().StoreCurrentList(reader);
  ASSERT_TRUE(PumpUntil([&] { return page.m_list->Rows().size() == 5; }));
  page.m_list->OnLButtonDown(5, page.m_list->m_headerHeight + page.m_list->m_rowHeight + 5);
  page.m_list->OnLButtonUp(5, page.m_list->m_headerHeight + page.m_list->m_rowHeight + 5);
  page.OnOwnerCmd(CChargeView::OP_ADD_SELECTED_WHITE_USERS, L"");
  // Queueing alone must not clear the selection. No messages have been pumped since the command,
  // so the reply can't have reached the page yet.
  EXPECT_EQ(page.m_list->CountSelected(), 1);
  ASSERT_TRUE(PumpUntil([&] { return page.m_list->CountSelected() == 0; }));
  // A periodic refresh may have gone out before the addition.
  const auto sent = cloud.Packages();
  const auto addition = std::find_if(sent.begin(), sent.end(), [](const auto& r) { return U32At(r, 8) == 3329; });
  ASSERT_NE(addition, sent.end());
  // The queued text also held the address, but the name that reaches the service is the part
  // before the colon.
  EXPECT_EQ(RequestNames(*addition), std::vector<std::wstring>{L"PC-02"});
}

// Leaves the records empty. Replies to a list request or a successful addition need them filled in
// by the caller, while deletions and failures name their seats in names.
WhiteListResult Outcome(int code, bool ok, std::vector<std::wstring> names = {}, std::wstring failure = {}) {
  WhiteListResult result;
  result.code = code;
  result.ok = ok;
  result.names = std::move(names);
  result.failure = std::move(failure);
  return result;
}

// The dialog alone, its requests recorded.
class WhiteListDialogTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    dialog = UIRefPtr<AddWhiteUserDlg>(new AddWhiteUserDlg());
    // Set before the window is created, so that no request the dialog makes can come before there
    // is someone to record it.
    dialog->m_owner = UIDelegate<int, std::wstring>(this, &WhiteListDialogTest::Record);
    ASSERT_TRUE(dialog->Create(0, 0, AddWhiteUserDlg::kWidth, AddWhiteUserDlg::kHeight, L"白名单管理",
                               WS_POPUP | WS_VISIBLE, 0));
  }
  void TearDown() override {
    DestroyWindow(dialog->m_hWnd);
    ConsoleFixture::TearDown();
  }
  // The one-second list request comes whenever a loop runs: changes are kept apart from it.
  void Record(int op, std::wstring text) {
    (op == AddWhiteUserDlg::OP_LIST_WHITE_USERS ? listed : asked).emplace_back(op, std::move(text));
  }
  // Clears the edit, then passes one character at a time through OnChar as keystrokes would, so
  // that the edit's length limit takes part.
  void Type(const std::wstring& text) {
    dialog->m_nameEdit->SetText(L"");
    for (wchar_t c : text) dialog->m_nameEdit->OnChar(std::wstring(1, c));
  }
  // Plays the service's reply to a list request; the dialog then shows one row per name.
  void Listed(std::vector<std::wstring> names) {
    WhiteListResult list = Outcome(EVASION_OP_LIST_WHITE, true);
    for (std::wstring& name : names) list.records.push_back({std::move(name), L"", 0});
    dialog->OnReply(list);
  }
  // The closer is armed first because OnAdd waits in its message box. The returned text is what
  // the box said, and stays empty if none came.
  std::wstring AddRefused(const std::wstring& name) {
    Type(name);
    std::wstring shown;
    CloseNextMessageBox(shown);
    dialog->OnAdd();
    return shown;
  }

  UIRefPtr<AddWhiteUserDlg> dialog;
  std::vector<std::pair<int, std::wstring>> asked;  // additions and deletions
  std::vector<std::pair<int, std::wstring>> listed;
};

TEST_F(WhiteListDialogTest, TheListIsAskedForOnceASecondAfterOpening) {
  ASSERT_TRUE(PumpUntil([&] { return !listed.empty(); }));
  EXPECT_EQ(listed[0].second, L"");
  EXPECT_TRUE(asked.empty());
  Listed({L"PC-01", L"PC-02", L"PC-03"});
  ASSERT_EQ(dialog->m_list->Rows().size(), 3u);
  EXPECT_EQ(dialog->m_list->Rows()[2].cells[0], L"PC-03");
}

TEST_F(WhiteListDialogTest, TheNameEditTakesNineteenCharactersAndRefusesTheSeparators) {
  Type(std::wstring(25, L'x'));
  EXPECT_EQ(dialog->m_nameEdit->GetText(), std::wstring(19, L'x'));
  Listed({L"PC-01"});
  const struct {
    std::wstring name;
    std::wstring message;
  } refusals[] = {{L"", L"请输入主机名"},
                  {L"a|b", L"主机名不能包含“|”或“:”"},
                  {L"a:b", L"主机名不能包含“|”或“:”"},
                  {L"PC-01", L"该主机已经是白名单"}};
  for (const auto& refusal : refusals) EXPECT_EQ(AddRefused(refusal.name), refusal.message) << refusal.name;
  // Leaves only the accepted name to be counted below.
  asked.clear();
  Type(L"pc-01");  // another case is another name here; the service decides
  dialog->OnAdd();
  ASSERT_EQ(asked.size(), 1u);
  // A typed name has no known address, so 0 is sent in its place.
  EXPECT_EQ(asked[0].second, L"pc-01:0");
}

TEST_F(WhiteListDialogTest, AnAdditionWaitsForItsReplyAndAFailureReenablesTheButtonAndSaysWhat) {
  Type(L"pc9");
  dialog->OnAdd();
  // Pressed again while the first addition is unanswered: it must send nothing, so one request is
  // counted below.
  dialog->OnAdd();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::pair<int, std::wstring>{AddWhiteUserDlg::OP_ADD_WHITE_USER, L"pc9:0"}));
  EXPECT_FALSE(dialog->m_addButton->IsEnabled());
  dialog->OnReply(Outcome(EVASION_OP_ADD_WHITE, false, {L"pc9"}, L"服务器无应答"));
  EXPECT_TRUE(dialog->m_addButton->IsEnabled());
  EXPECT_FALSE(dialog->Adding());
  EXPECT_NE(dialog->Failure().find(L"添加失败"), std::wstring::npos);
  EXPECT_NE(dialog->Failure().find(L"pc9"), std::wstring::npos);
  // A failure must leave the dialog ready for another try, here without typing the name anew.
  dialog->OnAdd();
  WhiteListResult added = Outcome(EVASION_OP_ADD_WHITE, true);
  // The new row comes from the reply's records, not from the text in the edit.
  added.records = {{L"pc9", L"", 0}};
  dialog->OnReply(added);
  EXPECT_TRUE(dialog->m_addButton->IsEnabled());
  ASSERT_EQ(dialog->m_list->Rows().size(), 1u);
  EXPECT_EQ(dialog->m_list->Rows()[0].cells[0], L"pc9");
}

TEST_F(WhiteListDialogTest, ADeletionSendsTheSelectedNamesAndAFailureReenablesItsButton) {
  Listed({L"a", L"b", L"c"});
  std::wstring shown;
  CloseNextMessageBox(shown);
  // With no row selected, the user gets a message and no request is made.
  dialog->OnDelete();
  EXPECT_EQ(shown, L"该选择需要删除主机");
  UIListEx& list = *dialog->m_list;
  list.OnLButtonDown(5, list.m_headerHeight + 5);
  list.OnLButtonUp(5, list.m_headerHeight + 5);
  list.OnKeyDown(VK_CONTROL);
  list.OnLButtonDown(5, list.m_headerHeight + 2 * list.m_rowHeight + 5);
  list.OnKeyUp(VK_CONTROL);
  dialog->OnDelete();
  ASSERT_EQ(asked.size(), 1u);
  // Deletions send bare names joined by "|", without the address that additions carry. Rows 0 and
  // 2 were clicked, hence a and c.
  EXPECT_EQ(asked.back(), (std::pair<int, std::wstring>{AddWhiteUserDlg::OP_DEL_WHITE_USER, L"a|c"}));
  EXPECT_FALSE(dialog->m_deleteButton->IsEnabled());
  dialog->OnReply(Outcome(EVASION_OP_DEL_WHITE, false, {L"a", L"c"}, L"服务器无应答"));
  EXPECT_TRUE(dialog->m_deleteButton->IsEnabled());
  EXPECT_NE(dialog->Failure().find(L"删除失败"), std::wstring::npos);
  // No row is clicked again: after the failure the rows are still there and still selected.
  dialog->OnDelete();
  // The reply spells the first name "A" while the row says "a", and the row must still go. Removal
  // ignores case, whereas the check for a duplicate addition does not.
  dialog->OnReply(Outcome(EVASION_OP_DEL_WHITE, true, {L"A", L"c"}));
  ASSERT_EQ(dialog->m_list->Rows().size(), 1u);
  EXPECT_EQ(dialog->m_list->Rows()[0].cells[0], L"b");
}

}  // namespace
