// The fee-evasion workers against a fake cloud service, a fake seat agent and pushed datagrams on
// loopback: what goes out, what comes back into the rows and to the white-list dialog, and what is
// refused or dropped.
#include <net/testing/recording_peer.h>
#include "../../tests/package_bytes.h"
#include "evasion_packages.h"

#include <evasion/evasion_requests.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <net/testing/log_file.h>
#include <net/testing/run_within.h>
#include <net/testing/sockets.h>
#include <net/testing/udp_listener.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Runs EvasionRequests against peers on loopback. Most tests call Start, queue operations and let
// the workers exchange packages with a RecordingPeer, whose replies come from a table keyed by
// command. Results arrive on other threads, so the fixture gathers the callback's updates under a
// mutex, and a test waits for the update it expects before it reads rows or takes white-list
// results. Pushed lists take a second path, as datagrams sent straight to the push port. Two tests
// never start the workers and call the queue or the list store directly, which keeps them on one
// thread.
DWORD CommandOf(const std::vector<BYTE>& bytes) { return U32At(bytes.data(), 8); }

class EvasionRequestsTest : public testing::Test {
 protected:
  void SetUp() override { m_log = AfxLogOpen(L"evasion"); }
  void TearDown() override {
    // The workers stop before the log closes because they write to it. Stopping here also matters
    // for the callback: requests is declared before m_mutex and m_updates, so it is destroyed
    // after them, and a worker still running then would touch dead members. It stays null if a
    // test never made one.
    if (requests) requests->Stop();
    AfxLogClose(&m_log);
  }

  // The workers for the fake service, with a free push port and the agent's port.
  void Start(loopback::RecordingPeer& cloud, WORD seatPort = 0, const std::wstring& server = L"127.0.0.1") {
    // Push port 0 lets the system choose, so tests running side by side do not collide; PushFrom
    // asks PushPort() for the real number.
    requests = std::make_unique<EvasionRequests>(EvasionEndpoints{server, cloud.Port(), 0, seatPort, nullptr},
                                                 [this](EvasionUpdate update) {
                                                   // The workers call this from their own threads while
                                                   // the test thread waits or counts, so the list of
                                                   // updates is changed only under the lock.
                                                   std::lock_guard lock(m_mutex);
                                                   m_updates.push_back(update);
                                                   m_changed.notify_all();
                                                 });
    requests->Start();
  }
  // Waits up to 10 s until count updates of the kind have come.
  bool WaitForUpdates(EvasionUpdate kind, size_t count) {
    std::unique_lock lock(m_mutex);
    // The predicate runs with the lock held, which Count relies on. Updates are never removed, so
    // count is a total since the test began: a test that has seen one History update waits for 2
    // to see the next.
    return m_changed.wait_for(lock, 10s, [&] { return Count(kind) >= count; });
  }
  size_t Updates(EvasionUpdate kind) {
    std::lock_guard lock(m_mutex);
    return Count(kind);
  }
  std::string Log() { return ReadLogFile(home, "evasion"); }
  // A datagram to the push port from the address.
  void PushFrom(const char* address, const std::vector<BYTE>& bytes) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in from = loopback::Address(address, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
    const sockaddr_in to = loopback::Address("127.0.0.1", requests->PushPort());
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
  }

  merix_testing::TempHome home;
  std::unique_ptr<EvasionRequests> requests;

 private:
  // The caller must already hold m_mutex. Locking it here would deadlock, since WaitForUpdates and
  // Updates both call this with the lock taken.
  size_t Count(EvasionUpdate kind) const { return std::count(m_updates.begin(), m_updates.end(), kind); }

  HANDLE m_log = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<EvasionUpdate> m_updates;
};

// Answers each command with what the table holds for it, else a bare header.
loopback::RecordingPeer::Answer Answers(std::map<DWORD, std::vector<std::vector<BYTE>>> replies) {
  // The table and its mutex are held by shared pointers so that copies of the returned function
  // use up the same replies, and calls from different threads take turns.
  auto table = std::make_shared<std::map<DWORD, std::vector<std::vector<BYTE>>>>(std::move(replies));
  auto mutex = std::make_shared<std::mutex>();
  return [table, mutex](const std::vector<BYTE>& request) {
    std::lock_guard lock(*mutex);
    // A command missing from the table gets an empty queue here, which leads to the bare header
    // below.
    auto& queue = (*table)[CommandOf(request)];
    if (queue.empty()) return EvasionPackage(CommandOf(request), nullptr);
    std::vector<BYTE> reply = queue.front();
    // The last reply stays in place and is repeated. With two replies listed, the first request
    // gets the first one and all later requests get the second; a single reply answers every
    // request.
    if (queue.size() > 1) queue.erase(queue.begin());
    return reply;
  };
}

// Behind a silent service the listener's refresh every 5 s gathers no backlog, and what the staff
// asked for goes out before it.
TEST_F(EvasionRequestsTest, OnePeriodicRefreshWaitsAtATimeAndAPersonsRequestsGoFirst) {
  // Start is not called, so no thread takes from the queue and its length and order can be checked
  // exactly.
  requests = std::make_unique<EvasionRequests>(EvasionEndpoints{L"127.0.0.1", 1, 0, 0, nullptr}, [](EvasionUpdate) {});
  for (int i = 0; i < 60; ++i) requests->QueuePeriodicRefresh();  // five minutes of them
  requests->QueueCmd(EvasionOp(EVASION_OP_ADD_WHITE, 0, L"pc9:0"));
  requests->QueuePeriodicRefresh();
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_HISTORY));
  // Of 63 calls three entries remain: the 61 periodic refreshes, 60 before the addition and one
  // after it, share a single place.
  ASSERT_EQ(requests->QueuedCount(), 3u);
  std::vector<int> order;
  while (const std::optional<EvasionOp> op = requests->PopCmd()) order.push_back(op->op);
  // The refresh was queued first yet comes out last, as an ordinary request for the current list.
  // The two staff requests keep their order between themselves.
  EXPECT_EQ(order, (std::vector<int>{EVASION_OP_ADD_WHITE, EVASION_OP_LIST_HISTORY, EVASION_OP_LIST_CURRENT}));
  requests->QueuePeriodicRefresh();  // once taken, the next one may wait
  EXPECT_EQ(requests->QueuedCount(), 1u);
}

TEST_F(EvasionRequestsTest, ACurrentListReplyReplacesTheRowsSelectsTheCurrentTabAndTellsThePage) {
  loopback::RecordingPeer cloud("127.0.0.1", 0,
                                Answers({{3331, {CurrentEvasionsPackage({{L"PC-01", 0x1F07A8C0, 1, 2, 130}}, 4)}}}));
  Start(cloud);
  // The other tab is selected first, so that finding the current tab selected later can only be
  // the reply's doing.
  requests->SelectCurrentTab(false);
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_CURRENT));
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::Current, 1));
  ASSERT_EQ(requests->CurrentRows().size(), 1u);
  EXPECT_EQ(requests->CurrentRows()[0].name, L"PC-01");
  EXPECT_EQ(requests->CurrentCount(), 1u);
  EXPECT_EQ(requests->HistoryCount(), 4u);
  EXPECT_TRUE(requests->CurrentTabSelected());
  const auto sent = cloud.WaitFor(1);
  ASSERT_EQ(sent.size(), 1u);
  // The request for the current list is a header with no body.
  EXPECT_EQ(sent[0].size(), PACKAGE_HEADER_SIZE);
}

TEST(EvasionListsTold, ListsStoredBeforeThePageReadTheLastOneAreToldOnce) {
  std::map<EvasionUpdate, int> told;
  // Without Start the callback runs inside StoreCurrentList on this thread, so the counter needs
  // no lock.
  EvasionRequests requests(EvasionEndpoints{L"127.0.0.1", 0, 0, 0, nullptr},
                           [&](EvasionUpdate update) { ++told[update]; });
  std::vector<BYTE> bytes = CurrentEvasionsPackage({{L"PC-01", 1, 0, 0, 200}}, 0);
  const auto store = [&](int times) {
    // Each round needs a new reader because reading moves through the package to its end.
    for (int i = 0; i < times; ++i) {
      package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
      ASSERT_TRUE(requests.StoreCurrentList(reader));
    }
  };
  store(500);  // a flood of pushes before the page's turn
  // 500 stores give one notice: until the page takes the list, further stores only replace what it
  // will find.
  EXPECT_EQ(told[EvasionUpdate::Current], 1);
  requests.TakingList(EvasionUpdate::History);  // another list read: this one stays told
  store(1);
  EXPECT_EQ(told[EvasionUpdate::Current], 1);
  // Taking the current list lets the next store tell again. Of the three stores that follow only
  // the first does, so the total goes from 1 to 2.
  requests.TakingList(EvasionUpdate::Current);
  store(3);
  EXPECT_EQ(told[EvasionUpdate::Current], 2);
}

TEST_F(EvasionRequestsTest, PushesCountOnlyFromTheServerLoggedOnTo) {
  loopback::RecordingPeer cloud;
  Start(cloud);
  // This list is well formed, so its sender's address is the only ground for ignoring it. The next
  // one comes from the right address and fails only by its length.
  PushFrom("127.0.0.9", CurrentEvasionsPackage({{L"FOREIGN", 9, 0, 0, 200}}, 0));
  auto crooked = CurrentEvasionsPackage({{L"CROOKED", 8, 0, 0, 200}}, 0);
  crooked[4] += 4;  // the length field 4 bytes off
  PushFrom("127.0.0.1", crooked);
  PushFrom("127.0.0.1", CurrentEvasionsPackage({{L"PC-01", 1, 0, 0, 200}, {L"PC-02", 2, 0, 0, 300}}, 0));
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::Current, 1));
  ASSERT_EQ(requests->CurrentRows().size(), 2u);
  EXPECT_EQ(requests->CurrentRows()[0].name, L"PC-01");
  EXPECT_EQ(Updates(EvasionUpdate::Current), 1u);  // the datagrams arrive in order: the others came first
  EXPECT_NE(Log().find("evasion list from 127.0.0.9 ignored."), std::string::npos);
  // Pushed lists are stored without asking the service anything, so it has received no package.
  EXPECT_EQ(cloud.Packages().size(), 0u);
}

TEST_F(EvasionRequestsTest, AReplyThatCannotBeReadIsDroppedWithALogLineAndTheThreadGoesOn) {
  // A name of 20 characters is one too many for a row, which makes the whole list unreadable.
  std::vector<BYTE> badList = CurrentEvasionsPackage({{std::wstring(20, L'N'), 1, 0, 0, 0}}, 0);
  // The body holds the row count 2, the column count 3, then a name, a number and a text per row.
  // The first row is good and the second has a name of 25 characters, so the failure comes after a
  // row was already read; no part of the list may reach the dialog.
  std::vector<BYTE> badWhiteList = EvasionPackage(3334, [](package& p) {
    p.WriteU32(2);
    p.WriteU32(3);
    for (const std::wstring& name : {std::wstring(L"PC-01"), std::wstring(25, L'L')}) {
      p.WriteWStr(name.c_str());
      p.WriteU32(0);
      p.WriteWStr(L"");
    }
  });
  loopback::RecordingPeer cloud(
      "127.0.0.1", 0,
      Answers({{3331, {badList, CurrentEvasionsPackage({{L"PC-01", 1, 0, 0, 0}}, 0)}}, {3334, {badWhiteList}}}));
  Start(cloud);
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_CURRENT));
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_WHITE));
  // The second request for the current list gets the good reply. It is served after both bad ones,
  // so its update shows that the sending thread survived them.
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_CURRENT));
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::Current, 1));
  EXPECT_EQ(requests->CurrentRows().size(), 1u);
  EXPECT_EQ(Updates(EvasionUpdate::WhiteList), 0u);
  EXPECT_TRUE(requests->TakeWhiteListResults().empty());
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "CtolvanemonitorDlg::OnListEvasioning catch!"), 1);
  EXPECT_EQ(Occurrences(log, "AddWhiteUserDlg::OnReply catch!"), 1);
  // Each failure is caught around its own reply; this line would appear if one had ended the
  // thread's loop.
  EXPECT_EQ(Occurrences(log, "OnSendThread quit!"), 0);
}

TEST_F(EvasionRequestsTest, AnAdditionSendsTheNamesBeforeTheColonsAndThenAsksForTheCurrentList) {
  loopback::RecordingPeer cloud("127.0.0.1", 0, Answers({{3329, {EvasionPackage(3329, [](package& p) {
                                                            p.WriteU32(2);
                                                            p.WriteWStr(L"a");
                                                            p.WriteWStr(L"b");
                                                          })}}}));
  Start(cloud);
  requests->QueueCmd(EvasionOp(EVASION_OP_ADD_WHITE, 0, L"a:0|b:192.168.0.4|nocolon"));
  // One queued operation causes two packages, the addition and then the list request.
  const auto sent = cloud.WaitFor(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(CommandOf(sent[0]), 3329u);
  EXPECT_EQ(RequestNames(sent[0]), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(CommandOf(sent[1]), 3331u);  // the new white users leave the current list
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::WhiteList, 1));
  const auto results = requests->TakeWhiteListResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  ASSERT_EQ(results[0].records.size(), 2u);
  EXPECT_EQ(results[0].records[1].name, L"b");
}

TEST_F(EvasionRequestsTest, ARefusedAdditionAndADeletionWithoutServiceComeBackAsFailures) {
  // The last argument, 1, turns the reply into a refusal, while a reply built without it is
  // accepted.
  loopback::RecordingPeer cloud("127.0.0.1", 0, Answers({{3329, {EvasionPackage(3329, nullptr, 1)}}}));
  Start(cloud);
  requests->QueueCmd(EvasionOp(EVASION_OP_ADD_WHITE, 0, L"pc9:0"));
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::WhiteList, 1));
  auto results = requests->TakeWhiteListResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].code, EVASION_OP_ADD_WHITE);
  EXPECT_FALSE(results[0].ok);
  // A failed result carries the names that were asked for, so the dialog can say which addition
  // did not succeed.
  EXPECT_EQ(results[0].names, std::vector<std::wstring>{L"pc9"});
  EXPECT_FALSE(results[0].failure.empty());
  // The first workers are stopped before they are replaced, so the two sets never run together.
  requests->Stop();

  loopback::RefusingPort closed;
  requests = std::make_unique<EvasionRequests>(EvasionEndpoints{L"127.0.0.1", closed.Port(), 0, 0, nullptr},
                                               [](EvasionUpdate) {});
  requests->Start();
  requests->QueueCmd(EvasionOp(EVASION_OP_DEL_WHITE, 0, L"pc1"));
  // The second object's callback does nothing, so there is no update to wait for and the results
  // are polled, up to 200 times 50 ms, or 10 s. They are added to the refusal already held, hence
  // the target of 2.
  for (int i = 0; i < 200 && results.size() < 2; ++i) {
    for (auto& result : requests->TakeWhiteListResults()) results.push_back(std::move(result));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].code, EVASION_OP_DEL_WHITE);
  EXPECT_FALSE(results[1].ok);
  EXPECT_NE(Log().find("CChargeView::DelWhiteUser->connect fail."), std::string::npos);
}

TEST_F(EvasionRequestsTest, ADeletionSendsEveryPieceAndAnEmptyOneBeforeTheFirstSeparator) {
  loopback::RecordingPeer cloud;
  Start(cloud);
  requests->QueueCmd(EvasionOp(EVASION_OP_DEL_WHITE, 0, L"|pc2"));
  const auto sent = cloud.WaitFor(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(CommandOf(sent[0]), 3333u);
  // A deletion splits at the bar alone and needs no colon, so "|pc2" gives an empty name and pc2.
  EXPECT_EQ(RequestNames(sent[0]), (std::vector<std::wstring>{L"", L"pc2"}));
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::WhiteList, 1));
  const auto results = requests->TakeWhiteListResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
}

TEST_F(EvasionRequestsTest, TheHistoryIsClearedOnlyWhenTheListShowedRows) {
  // B has a duration of 0, so it is counted but gets no row: two entries, one row.
  loopback::RecordingPeer cloud("127.0.0.1", 0,
                                Answers({{3332, {HistoryPackage({{L"A", 1, 10, 20, 10}, {L"B", 2, 0, 0, 0}}, 0)}}}));
  Start(cloud);
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_HISTORY));
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::History, 1));
  EXPECT_EQ(requests->HistoryRows().size(), 1u);
  EXPECT_EQ(requests->HistoryCount(), 2u);
  // listShowsRows is left unset here, so this operation sends nothing and the service sees only
  // the history request and the clear that follows.
  requests->QueueCmd(EvasionOp(EVASION_OP_CLEAR_HISTORY));  // the list showed nothing
  EvasionOp clear(EVASION_OP_CLEAR_HISTORY);
  clear.listShowsRows = true;
  requests->QueueCmd(std::move(clear));
  // The listing gave the first History update and the clear gives the second.
  ASSERT_TRUE(WaitForUpdates(EvasionUpdate::History, 2));
  const auto sent = cloud.WaitFor(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(CommandOf(sent[1]), 3336u);
  // Rows and count are emptied by the clear itself, without asking for the history again.
  EXPECT_TRUE(requests->HistoryRows().empty());
  EXPECT_EQ(requests->HistoryCount(), 0u);
}

TEST_F(EvasionRequestsTest, RestartAndShutDownReachTheSeatsAgentAsFortyEightBytes) {
  loopback::RecordingPeer cloud;
  loopback::UdpListener agent("127.0.0.6");
  Start(cloud, agent.Port());
  // The operation carries the seat's address only; the port comes from the endpoints given to
  // Start.
  requests->QueueCmd(EvasionOp(EVASION_OP_RESTART, loopback::Loopback("127.0.0.6")));
  requests->QueueCmd(EvasionOp(EVASION_OP_SHUTDOWN, loopback::Loopback("127.0.0.6")));
  // The requests arrive in the order they were queued: the restart has action 1 and the shutdown
  // action 0, and the rest of what is checked is the same for both.
  for (DWORD action : {1u, 0u}) {
    const loopback::Bytes request = agent.Receive(8000);
    ASSERT_EQ(request.size(), 48u);
    EXPECT_EQ(loopback::U32At(request, 8), 3u);
    EXPECT_EQ(loopback::U32At(request, 40), 3u);
    EXPECT_EQ(loopback::U32At(request, 44), action);
  }
}

// The page stops its workers on the window thread: a service that hangs must not hold it for the
// 20 s of a reply wait.
TEST_F(EvasionRequestsTest, StopCutsAnExchangeWithASilentServiceShort) {
  loopback::RecordingPeer cloud;
  // Requests are held before the workers start, so the very first exchange already hangs.
  cloud.HoldRequests();
  Start(cloud);
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_HISTORY));
  // Seeing the request at the service proves the exchange is under way; without this wait Stop
  // could meet an idle thread and the test would show nothing.
  ASSERT_EQ(cloud.WaitFor(1).size(), 1u);
  // TearDown calls Stop once more afterwards, so stopping twice has to be harmless.
  loopback::RunWithin(std::chrono::seconds(2), "the evasion workers' stop during an exchange",
                      [&] { requests->Stop(); });
}

TEST_F(EvasionRequestsTest, APushPortInUseIsLoggedAndRequestsStillGoOut) {
  // Bound to every local address, this listener keeps the port from being bound again, whichever
  // address the workers choose.
  loopback::UdpListener taken("0.0.0.0");
  loopback::RecordingPeer cloud("127.0.0.1", 0, Answers({{3331, {CurrentEvasionsPackage({}, 0)}}}));
  // The fixture's Start passes 0 as the push port, so the workers are made by hand to give them
  // the taken one.
  requests = std::make_unique<EvasionRequests>(EvasionEndpoints{L"127.0.0.1", cloud.Port(), taken.Port(), 0, nullptr},
                                               [](EvasionUpdate) {});
  requests->Start();
  // The log is read right after Start returns, so the push port must be tried within that call and
  // not later on a thread.
  EXPECT_NE(Log().find("tolvanemonitor start error.<error:"), std::string::npos);
  requests->QueueCmd(EvasionOp(EVASION_OP_LIST_CURRENT));
  EXPECT_EQ(cloud.WaitFor(1).size(), 1u);
}

}  // namespace
