/*
 * Drives the seat's session against a fake voice service on loopback and checks what leaves on the
 * link, what lands in the chat store and what the windows are told. The session tests call it
 * directly: requests go out through a real socket, while incoming packages are passed to OnPacket
 * on the test thread, so their effects can be checked at once. The worker tests start the real
 * threads and let packages arrive over the socket, so they wait for recorded events instead. In
 * both, the service's port must be in the config before anything connects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <net/package.h>
#include <net/text_conv.h>
#include <net/json/json_body.h>

#include <net/protocol/voice_commands.h>
#include "../src/seat_session.h"
#include "../src/seat_workers.h"
#include "fake_voice_service.h"

#include <net/testing/black_hole_port.h>
#include <net/testing/run_within.h>

namespace {

using namespace std::chrono_literals;

// Counts what the session tells the windows.
struct RecordingEvents : SeatEvents {
  // Guards the fields below, because the workers' threads may call in while a test waits. Tests
  // read the fields without it only after a delivery on their own thread or inside WaitUntil, or
  // once the workers have stopped.
  std::mutex mutex;
  std::condition_variable changed;
  int messages = 0;
  int settingsReplies = 0;
  ClientSettings lastSettings;
  std::vector<bool> linkStates;

  void OnFrontDeskMessage() override {
    Note([&] { ++messages; });
  }
  void OnSettings(const ClientSettings& s) override {
    Note([&] {
      ++settingsReplies;
      lastSettings = s;
    });
  }
  void OnLinkState(bool connected) override {
    Note([&] { linkStates.push_back(connected); });
  }
  // Runs the change under the lock and notifies before releasing it, so a waiter cannot check its
  // predicate between the change and the wake-up and miss both.
  template <class F>
  void Note(F f) {
    std::lock_guard lock(mutex);
    f();
    changed.notify_all();
  }
  // The predicate runs with the mutex held, so it may read the fields directly but must not call
  // the On... methods, which would lock the same mutex again. The result is the predicate's last
  // value, so false means 15 seconds passed without it.
  template <class P>
  bool WaitUntil(P predicate) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 15s, predicate);
  }
};

// Returns the first string field of a package. The string is built from the length read, not up to
// a NUL, so a NUL inside the field would show up in a comparison.
std::string FieldOf(const Bytes& p) {
  std::vector<char> out(65536);
  package reader(const_cast<BYTE*>(p.data()), static_cast<DWORD>(p.size()));
  const DWORD n = reader.ReadStr65535(out.data());
  return std::string(out.data(), n);
}

// Texts travel in the ANSI code page, so expected values are converted the same way before they
// are compared with a body.
std::string Ansi(const wchar_t* text) {
  std::string out;
  WideToAnsi(text, out);
  return out;
}

// What the link receives is dropped: the tests hand the session its packages themselves.
int DropPackage(void*, BYTE* data, DWORD) {
  // The callback is handed ownership of the buffer, so dropping a package still means freeing it,
  // with the array form of delete.
  delete[] data;
  return 0;
}

class SeatSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", std::to_wstring(m_service.Port()).c_str());
    m_link.SetRecvCallback(&DropPackage, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a link
    // that does not receive.
    ASSERT_TRUE(m_link.StartLoopRecv());
  }
  // Connected, and the service answered the hello.
  bool Connect() {
    if (!m_session.ConnectAndHello() || !m_service.WaitForLink()) return false;
    // The answer comes in on another thread, so this polls: 1000 rounds of 10 ms give it about 10
    // seconds.
    for (int i = 0; i < 1000 && !m_link.IsAnswered(); ++i) std::this_thread::sleep_for(10ms);
    return m_link.IsAnswered();
  }
  void Deliver(const Bytes& p) { m_session.OnPacket(p.data(), static_cast<DWORD>(p.size())); }
  // Both calls report failure, yet each must leave a record, in the order they were made. Needs an
  // empty store at the start, since it counts exactly two records.
  void ExpectCallAndChatStoredAsNotSent() {
    EXPECT_FALSE(m_session.CallAdmin());
    EXPECT_FALSE(m_session.SendChatMsg(L"有人吗"));
    const auto records = m_store.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_FALSE(records[0].sent);
    EXPECT_FALSE(records[1].sent);
    EXPECT_EQ(L"有人吗", records[1].text);
  }

  // Members are built in this order and destroyed in reverse: the temporary home comes first so
  // that it outlasts the rest, and the session comes last because it holds on to the link, store,
  // settings and events above it.
  merix_testing::TempHome m_home;
  FakeVoiceService m_service;
  merix::SocketEx m_link;
  ChatStore m_store;
  SeatSettings m_settings;
  RecordingEvents m_events;
  SeatSession m_session{m_link, m_store, m_settings, m_events, [](std::string& n) {
                          n = "seat-07";
                          return true;
                        }};
};

TEST_F(SeatSessionTest, HelloCarriesTheComputerNameAndTheSettingsRequestIsABareHeader) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(m_session.SendSettingsRequest());
  // The link keeps order, so the hello is at index 0 and the settings request at index 1.
  const auto got = m_service.WaitFor(2);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(CMD_CLIENT_HELLO, CommandOf(got[0]));
  EXPECT_EQ("seat-07", FieldOf(got[0]));
  // Compares the whole package, so any body or a different echo would fail here.
  EXPECT_EQ(BuildHeaderPackage(CMD_QUERY_CLIENTSET, 0), got[1]);
}

TEST_F(SeatSessionTest, CallLeavesAsJsonAndIsStoredAsSent) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(m_session.CallAdmin());
  const auto calls = m_service.WaitForCommand(CMD_CALLADMIN);
  ASSERT_EQ(1u, calls.size());
  const Json::Value body = ParseJsonBody(FieldOf(calls[0]));
  EXPECT_EQ("seat-07", JsonText(body, "host_name"));
  EXPECT_EQ(Ansi(L"呼叫网管"), JsonText(body, "txt"));
  const auto records = m_store.Records();
  ASSERT_EQ(1u, records.size());
  // The stored record and the body sent must carry the same time; two separate clock readings
  // could differ by a second.
  EXPECT_EQ(JsonInt(body, "create_time"), records[0].time);
  EXPECT_TRUE(records[0].self);
  EXPECT_TRUE(records[0].sent);
}

TEST_F(SeatSessionTest, CallAndChatWhileTheLinkIsDownAreStoredAsNotSent) { ExpectCallAndChatStoredAsNotSent(); }

// A service that accepts and never answers is no link: nothing the user sends goes to it.
TEST_F(SeatSessionTest, CallAndChatOnALinkTheServiceNeverAnsweredAreStoredAsNotSent) {
  m_service.SetAnswering(false);
  // Connect() is no use here: it waits for the answer that this service withholds and would return
  // false after its 10 seconds.
  ASSERT_TRUE(m_session.ConnectAndHello());
  ExpectCallAndChatStoredAsNotSent();
  // The link keeps order: a second hello arrives after anything sent before it.
  ASSERT_TRUE(m_session.ConnectAndHello());
  ASSERT_EQ(2u, m_service.WaitForCommand(CMD_CLIENT_HELLO, 2).size());
  // Once both hellos are in, a call or chat text sent between them would be in too, so this can
  // look at what has arrived without waiting for more.
  EXPECT_TRUE(m_service.WaitForCommand(CMD_CALLADMIN, 0).empty());
  EXPECT_TRUE(m_service.WaitForCommand(CMD_SENDMSG2MONITOR, 0).empty());
}

TEST_F(SeatSessionTest, ChatMessageIsCutAtItsFirstNul) {
  ASSERT_TRUE(Connect());
  // The length is given because the constructor without it would stop at the NUL itself: two
  // characters, the NUL and the four of "rest" make 7.
  ASSERT_TRUE(m_session.SendChatMsg(std::wstring(L"网费\0rest", 7)));
  const auto sent = m_service.WaitForCommand(CMD_SENDMSG2MONITOR);
  ASSERT_EQ(1u, sent.size());
  const Json::Value body = ParseJsonBody(FieldOf(sent[0]));
  EXPECT_EQ(Ansi(L"网费"), JsonText(body, "msg_txt"));
  EXPECT_EQ("seat-07", JsonText(body, "msg_host"));
}

TEST_F(SeatSessionTest, NoComputerNameMeansNoHelloNoCallNoRecord) {
  // Shares the fixture's link and store, so a record made by this session would show in m_store.
  // Without a name even the not-sent record is left out, unlike a call on a link that is down.
  SeatSession nameless(m_link, m_store, m_settings, m_events, [](std::string&) { return false; });
  EXPECT_FALSE(nameless.ConnectAndHello());
  EXPECT_FALSE(nameless.CallAdmin());
  EXPECT_TRUE(m_store.Records().empty());
}

TEST_F(SeatSessionTest, FrontDeskMessageIsStoredAndAcknowledgedWithItsEcho) {
  ASSERT_TRUE(Connect());
  const std::string json =
      "{\"msg_host\":\"desk\",\"msg_ip\":\"1\",\"msg_time\":1700000000,\"msg_txt\":\"" + Ansi(L"马上来") + "\"}";
  Deliver(MakePackage(CMD_SENDMSG2CLIENT, 0x1234, json.c_str()));
  const auto acks = m_service.WaitForCommand(CMD_SENDMSG2CLIENT);
  ASSERT_EQ(1u, acks.size());
  // The acknowledgement is a bare header with the same command and the echo of the message, here
  // 0x1234.
  EXPECT_EQ(BuildHeaderPackage(CMD_SENDMSG2CLIENT, 0x1234), acks[0]);
  const auto records = m_store.Records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(L"desk", records[0].host);
  EXPECT_EQ(L"马上来", records[0].text);
  EXPECT_EQ(1700000000, records[0].time);
  EXPECT_TRUE(records[0].from_bar);
  EXPECT_FALSE(records[0].read);
  EXPECT_EQ(1, m_events.messages);
}

TEST_F(SeatSessionTest, LongFrontDeskTextsAndNamesAreKeptCutWithAMark) {
  // The limits are 400 characters for the text and 64 for the name, with the mark counted in. A
  // text of 400 stays whole, while 401 becomes 399 plus the mark; a name of 200 becomes 63 plus
  // the mark.
  struct Case {
    std::wstring host, text;
    std::wstring keptHost, keptText;
  } cases[] = {
      {L"desk", std::wstring(400, L'水'), L"desk", std::wstring(400, L'水')},
      {std::wstring(64, L'd'), std::wstring(401, L'水'), std::wstring(64, L'd'), std::wstring(399, L'水') + L"…"},
      {std::wstring(200, L'd'), std::wstring(32000, L'水'), std::wstring(63, L'd') + L"…",
       std::wstring(399, L'水') + L"…"},
  };
  for (const Case& k : cases) {
    Json::Value body(Json::objectValue);
    body["msg_host"] = Ansi(k.host.c_str());
    body["msg_txt"] = Ansi(k.text.c_str());
    Deliver(MakePackage(CMD_SENDMSG2CLIENT, 1, WriteJsonBody(body).c_str()));
    // The store keeps the records of the earlier cases, so the one just delivered is the last.
    const ChatRecord stored = m_store.Records().back();
    EXPECT_EQ(k.keptHost, stored.host) << k.text.size();
    EXPECT_EQ(k.keptText, stored.text) << k.text.size();
  }
}

struct DroppedCase {
  const char* name;
  Bytes package;
};

TEST_F(SeatSessionTest, FaultyFrontDeskMessagesAreNeitherStoredNorAcknowledged) {
  Bytes outOfBound = MakePackage(CMD_SENDMSG2CLIENT, 1, "{}");
  const DWORD huge = 70000;
  // Writes 70000 over four bytes of a finished package whose body is only two characters long,
  // which makes it the case of a field past its bound.
  std::memcpy(outOfBound.data() + 40, &huge, 4);
  const DroppedCase cases[] = {
      {"status not 0", MakePackage(CMD_SENDMSG2CLIENT, 1, "{\"msg_txt\":\"x\"}", 1)},
      {"no body", MakePackage(CMD_SENDMSG2CLIENT, 1)},
      {"text of a wrong type", MakePackage(CMD_SENDMSG2CLIENT, 1, "{\"msg_txt\":5}")},
      {"field past its bound", outOfBound},
  };
  ASSERT_TRUE(Connect());
  for (const DroppedCase& c : cases) Deliver(c.package);
  // A good message afterwards is the only one stored and the only one acknowledged.
  Deliver(MakePackage(CMD_SENDMSG2CLIENT, 2, "{\"msg_txt\":\"ok\"}"));
  const auto acks = m_service.WaitForCommand(CMD_SENDMSG2CLIENT);
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(BuildHeaderPackage(CMD_SENDMSG2CLIENT, 2), acks[0]);
  ASSERT_EQ(1u, m_store.Records().size());
  EXPECT_EQ(L"ok", m_store.Records()[0].text);
}

// Unlike a text of the wrong type, a body that cannot be parsed still counts as a message: its
// fields fall back to an empty text and time 0.
TEST_F(SeatSessionTest, BodyThatIsNoJsonIsStoredEmptyAndAcknowledged) {
  ASSERT_TRUE(Connect());
  Deliver(MakePackage(CMD_SENDMSG2CLIENT, 3, "not json"));
  ASSERT_EQ(1u, m_service.WaitForCommand(CMD_SENDMSG2CLIENT).size());
  ASSERT_EQ(1u, m_store.Records().size());
  EXPECT_EQ(L"", m_store.Records()[0].text);
  EXPECT_EQ(0, m_store.Records()[0].time);
}

struct SettingsCase {
  const char* json;
  bool chatAllowed;
  int interval;
};

class SettingsReplyTest : public SeatSessionTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsReplyTest, IsStoredAndReported) {
  const SettingsCase c = GetParam();
  // Starts from the opposite value, so a reply that left the setting untouched would fail.
  m_settings.chatAllowed = !c.chatAllowed;
  Deliver(MakePackage(CMD_QUERY_CLIENTSET, 0, c.json));
  EXPECT_EQ(c.chatAllowed, m_settings.chatAllowed.load());
  EXPECT_EQ(c.interval, m_settings.callInterval.load());
  EXPECT_EQ(1, m_events.settingsReplies);
  EXPECT_EQ(c.interval, m_events.lastSettings.callInterval);
}

// Intervals from 1 to 3600 are kept and anything outside becomes 30: 3600 stays, while 3601, 0 and
// -4 give 30. A missing "arrowtalk" means chat is not allowed, and a body that is an array gives
// both defaults.
INSTANTIATE_TEST_SUITE_P(Replies, SettingsReplyTest,
                         ::testing::Values(SettingsCase{"{\"arrowtalk\":true,\"timeinterval\":5}", true, 5},
                                           SettingsCase{"{\"arrowtalk\":false,\"timeinterval\":120}", false, 120},
                                           SettingsCase{"{\"arrowtalk\":true,\"timeinterval\":0}", true, 30},
                                           SettingsCase{"{\"timeinterval\":-4}", false, 30},
                                           SettingsCase{"{\"timeinterval\":1}", false, 1},
                                           SettingsCase{"{\"timeinterval\":3600}", false, 3600},
                                           SettingsCase{"{\"timeinterval\":3601}", false, 30},
                                           SettingsCase{"{\"timeinterval\":2147483647}", false, 30},
                                           SettingsCase{"{\"timeinterval\":-2147483648}", false, 30},
                                           SettingsCase{"[1,2]", false, 30}));

// The seat's link, session and threads wired as the client wires them, in a program folder of
// their own.
class SeatWorkersTest : public ::testing::Test {
 protected:
  merix_testing::TempHome home;
  merix::SocketEx link;
  ChatStore store;
  SeatSettings settings;
  RecordingEvents events;
  SeatSession session{link, store, settings, events};
  // Declared last so that it is destroyed first, while the link, session and events it was given
  // still exist.
  SeatWorkers workers{link, session, events};
};

TEST_F(SeatWorkersTest, ConnectsSendsHeartbeatsHandlesMessagesAndReconnectsAfterTheServiceDropsTheLink) {
  FakeVoiceService service;
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(service.Port()).c_str());
  ASSERT_TRUE(workers.Start());

  ASSERT_TRUE(service.WaitForLink());
  // The settings request shows that the seat has finished connecting, so what the service writes
  // next has a link to go out on.
  ASSERT_FALSE(service.WaitForCommand(CMD_QUERY_CLIENTSET).empty());
  ASSERT_TRUE(service.Write(MakePackage(CMD_QUERY_CLIENTSET, 0, "{\"arrowtalk\":true,\"timeinterval\":10}")));
  ASSERT_TRUE(service.Write(MakePackage(CMD_SENDMSG2CLIENT, 5, "{\"msg_txt\":\"hello\"}")));
  ASSERT_TRUE(events.WaitUntil([&] { return events.messages == 1 && events.settingsReplies >= 1; }));
  EXPECT_TRUE(settings.chatAllowed);
  EXPECT_EQ(10, settings.callInterval);

  service.DropLink();
  ASSERT_TRUE(events.WaitUntil([&] {
    // A connected heartbeat after the drop: the link came back.
    return events.linkStates.size() >= 2 && events.linkStates.back();
  }));
  // The first wait took the original link; this one needs the link made after the drop.
  ASSERT_TRUE(service.WaitForLink());
  workers.Stop();
  EXPECT_FALSE(link.IsOpen());
}

// A service that accepts and never answers: every link to it is given up after the answer limit
// and made anew, the seat never shows itself linked, and a call is not counted as sent.
TEST(SeatWorkersSilentServiceTest, SeatStaysUnlinkedReconnectsAndSendsNoCall) {
  merix_testing::TempHome home;
  FakeVoiceService service;
  // Must come before the workers start, or the first hello could still be answered.
  service.SetAnswering(false);
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(service.Port()).c_str());
  // Cuts the answer limit to 300 ms so that the link is given up and made again quickly.
  merix::SocketEx link(nullptr, 300ms);
  ChatStore store;
  SeatSettings settings;
  RecordingEvents events;
  SeatSession session{link, store, settings, events};
  SeatWorkers workers{link, session, events};
  ASSERT_TRUE(workers.Start());

  ASSERT_TRUE(service.WaitForLink());
  ASSERT_TRUE(service.WaitForSeatClose()) << "the silent link was never given up";
  ASSERT_TRUE(service.WaitForLink()) << "no new link after the drop";
  EXPECT_FALSE(session.CallAdmin());
  // Two reports are needed before the check below says anything: with none, an empty list would
  // equal an empty list.
  ASSERT_TRUE(events.WaitUntil([&] { return events.linkStates.size() >= 2; }));
  // Stops the threads before linkStates and the store are read, since nothing may add to them
  // during the comparison.
  workers.Stop();
  EXPECT_EQ(std::vector<bool>(events.linkStates.size(), false), events.linkStates);
  ASSERT_EQ(1u, store.Records().size());
  EXPECT_FALSE(store.Records()[0].sent);
  EXPECT_TRUE(service.WaitForCommand(CMD_CALLADMIN, 0).empty());
}

// Each of the two addresses would hold the heartbeat for three seconds.
TEST_F(SeatWorkersTest, StopEndsAConnectionAttemptUnderWay) {
  loopback::BlackHolePort hole;
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1|127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(hole.Port()).c_str());
  for (int round = 0; round < 2; ++round) {  // after a restart the heartbeat tries again
    ASSERT_TRUE(workers.Start());
    // Without this wait Stop could run before the attempt begins, and the test would pass without
    // having ended one.
    ASSERT_TRUE(hole.WaitForAttempt());
    // Two seconds is less than the three that a single address can take, so Stop cannot pass by
    // letting the attempt run out.
    loopback::RunWithin(std::chrono::seconds(2), "the seat's stop during a connection attempt",
                        [&] { workers.Stop(); });
  }
}

}  // namespace
