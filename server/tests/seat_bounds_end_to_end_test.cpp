// What one seat with many addresses can make the voice service hold and do, through the real hub:
// the seat records stay within "maxseatrecords" (16 here), a seat address's calls within the call
// interval and its chat messages within their rate. A console on 127.0.0.2 (logged on) takes the
// pushes, a fake voice end on 127.0.0.3 the jobs; the seats come from 127.0.x.y.
#include <net/protocol/voice_commands.h>

#include "hub_process.h"
#include "hub_with_cafe.h"

#include <net/testing/tcp_peer.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using loopback::Bytes;
using loopback::TcpPeer;

const char kConsole[] = "127.0.0.2";
const std::string kLongName(1023, 'N');
const std::string kCutName = std::string(63, 'N') + "\xE2\x80\xA6";  // and the mark, in the log's UTF-8

std::string Address(int network, int host) { return "127.0." + std::to_string(network) + "." + std::to_string(host); }
std::string Call(const std::string& host) { return "{\"host_name\":\"" + host + "\",\"txt\":\"help\"}"; }
std::string Chat(const std::string& text) { return "{\"msg_host\":\"A\",\"msg_txt\":\"" + text + "\"}"; }

// The text of a key in a JSON text the service wrote.
std::string TextOf(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 4;
  return json.substr(from, json.find('"', from) - from);
}
// What a push tells: the caller's name, or the chat message.
std::string PushedText(const Bytes& push) {
  return TextOf(loopback::NarrowAt(push, 44), loopback::U32At(push, 8) == CMD_CALLADMIN ? "host_name" : "msg_txt");
}

class SeatBoundsEndToEnd : public HubWithCafe {
 protected:
  void SetUp() override {
    HubWithCafe::SetUp();
    AfxSetConfigString(L"config", L"maxseatrecords", L"16");
    AfxSetConfigString(L"config", L"debug", L"1");  // each pass names the silent seats
  }
  void TearDown() override {
    if (hub) {
      hub->Signal(SIGTERM);
      EXPECT_EQ(hub->Wait(), 0);
    }
    HubWithCafe::TearDown();
  }

  // The hub serves; the console has logged on and said hello, the voice end has registered.
  void StartHub() {
    hub = std::make_unique<HubProcess>();
    ASSERT_TRUE(hub->started());
    voicePort = hub->ServicePort("VoiceSev");
    const WORD cloudPort = hub->ServicePort("CloudSev");
    ASSERT_TRUE(voicePort && cloudPort);
    consoleCloud = std::make_unique<TcpPeer>(kConsole, cloudPort);
    ASSERT_TRUE(LogOnConsole(*consoleCloud, passwordNumber));
    consoleVoice = std::make_unique<TcpPeer>(kConsole, voicePort);
    ASSERT_EQ(consoleVoice->Exchange(loopback::Request(CMD_MONITOR_HELLO)).size(), 45u);
    voiceEndLink = std::make_unique<TcpPeer>("127.0.0.3", voicePort);
    ASSERT_EQ(voiceEndLink->Exchange(loopback::Request(CMD_VOICEEND_HELLO)).size(), 40u);
  }

  TcpPeer& Seat(const std::string& address, const std::string& name) {
    seats.push_back(std::make_unique<TcpPeer>(address.c_str(), voicePort));
    EXPECT_EQ(seats.back()->Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, name)).size(), 40u);
    return *seats.back();
  }

  // The seats the console is told are gone, in ascending order of their numbers.
  std::vector<DWORD> GoneSeats() {
    const Bytes reply = consoleVoice->Exchange(loopback::Request(CMD_QUERY_OFFLINE_CLIENTS));
    std::vector<DWORD> gone;
    for (DWORD i = 0; i < loopback::U32At(reply, 40); ++i) gone.push_back(loopback::U32At(reply, 44 + 4 * i));
    return gone;
  }
  bool ListedAsGone(const std::string& address) {
    for (int i = 0; i < 500; ++i) {
      const std::vector<DWORD> gone = GoneSeats();
      if (std::find(gone.begin(), gone.end(), inet_addr(address.c_str())) != gone.end()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Whether the console's reply to the seat's address reaches the seat: the service forwards it
  // before it answers the console, so it comes before the answer to the seat's next request.
  bool Reaches(TcpPeer& seat, const std::string& address) {
    const std::string reply =
        "{\"msg_ip\":\"" + std::to_string(inet_addr(address.c_str())) + "\",\"msg_txt\":\"come to the desk\"}";
    EXPECT_EQ(consoleVoice->Exchange(loopback::JsonRequest(CMD_SENDMSG2CLIENT, reply)).size(), 40u);
    if (loopback::U32At(seat.Exchange(loopback::Request(CMD_QUERY_CLIENTSET)), 8) != CMD_SENDMSG2CLIENT) return false;
    seat.Receive();  // the answer to the request
    return true;
  }

  // The texts of the pushes the console gets until one with the text; empty when it never comes.
  std::vector<std::string> PushesUntil(const std::string& last) {
    std::vector<std::string> texts;
    for (Bytes push = consolePush.Receive(); !push.empty(); push = consolePush.Receive()) {
      texts.push_back(PushedText(push));
      if (texts.back() == last) return texts;
    }
    return {};
  }

  std::unique_ptr<HubProcess> hub;
  WORD voicePort = 0;
  std::unique_ptr<TcpPeer> consoleCloud, consoleVoice, voiceEndLink;
  std::vector<std::unique_ptr<TcpPeer>> seats;
};

TEST_F(SeatBoundsEndToEnd, TheSeatRecordsStayWithinTheBoundAndConnectedSeatsStay) {
  ASSERT_NO_FATAL_FAILURE(StartHub());
  MoveClockToMinuteStart();
  // Four seats stay connected all along; forty more come with the longest names and go, one after
  // the other.
  for (int host = 1; host <= 4; ++host) Seat(Address(1, host), kLongName);
  for (int host = 1; host <= 40; ++host) {
    {
      TcpPeer seat(Address(2, host).c_str(), voicePort);
      ASSERT_EQ(seat.Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, kLongName)).size(), 40u);
    }
    ASSERT_TRUE(ListedAsGone(Address(2, host))) << host;
  }
  // The longest gone were forgotten: the console is told of the last twelve alone.
  std::vector<DWORD> lastTwelve;
  for (int host = 29; host <= 40; ++host) lastTwelve.push_back(inet_addr(Address(2, host).c_str()));
  std::sort(lastTwelve.begin(), lastTwelve.end());
  EXPECT_EQ(GoneSeats(), lastTwelve);
  EXPECT_TRUE(Reaches(*seats[0], Address(1, 1)));

  // Twelve more connected seats take the places of the gone ones; then every record is a connected
  // seat, and a new address is answered but not kept (nor logged more than once a minute).
  for (int host = 1; host <= 12; ++host) Seat(Address(3, host), kLongName);
  EXPECT_TRUE(GoneSeats().empty());
  TcpPeer& unkept = Seat(Address(3, 13), "PC-13");
  EXPECT_EQ(unkept.Exchange(loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-13")).size(), 40u);
  EXPECT_FALSE(Reaches(unkept, Address(3, 13)));
  EXPECT_TRUE(Reaches(*seats[0], Address(1, 1)));
  EXPECT_EQ(Occurrences(Log(), "CVoiceSev::doClientHello->16 seats are connected: 127.0.3.13 is answered, not kept"),
            1);

  // Silent for 30 s, the kept seats go, and the pass names them as they were kept: cut.
  MoveClockBy(31000);
  std::string log;
  for (int i = 0; i < 300 && Occurrences(log = Log(), kCutName + ")") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(log.find("]断开...(" + kCutName + ")"), std::string::npos) << log;
  EXPECT_EQ(log.find(std::string(64, 'N')), std::string::npos);
}

TEST_F(SeatBoundsEndToEnd, ASeatAddressCallsOnceWithinTheCallIntervalOthersAreNotHeldBack) {
  ASSERT_NO_FATAL_FAILURE(StartHub());
  const std::string settings =
      "{\"nomalcastpre\":\"a\",\"timecastbg\":\"b\",\"txtcastpre\":\"c\",\"voicetype\":\"d\",\"arrowtalk\":true,"
      "\"needcastip\":true,\"callinterval\":10,\"calladmintip\":true,\"evasiontip\":true,\"volume\":80,\"area\":true,"
      "\"starttimecast\":true}";
  ASSERT_EQ(consoleVoice->Exchange(loopback::JsonRequest(CMD_SAVE_SYSSET, settings)).size(), 40u);
  TcpPeer& first = Seat(Address(5, 1), "A");
  TcpPeer& second = Seat(Address(5, 2), "B");
  MoveClockToMinuteStart();

  // The first seat's later calls within the 10 s are answered as usual, and go nowhere.
  for (int call = 0; call < 3; ++call) {
    if (call == 2) MoveClockBy(5000);
    EXPECT_EQ(first.Exchange(loopback::JsonRequest(CMD_CALLADMIN, Call("A"))).size(), 44u);
  }
  EXPECT_EQ(second.Exchange(loopback::JsonRequest(CMD_CALLADMIN, Call("B"))).size(), 44u);
  EXPECT_EQ(PushesUntil("B"), (std::vector<std::string>{"A", "B"}));
  // Past the interval it is relayed again.
  MoveClockBy(5000);
  EXPECT_EQ(first.Exchange(loopback::JsonRequest(CMD_CALLADMIN, Call("A"))).size(), 44u);
  EXPECT_EQ(PushesUntil("A"), std::vector<std::string>{"A"});

  const std::vector<Bytes> jobs = voiceEnd.WaitFor(3);
  ASSERT_EQ(jobs.size(), 3u);
  std::string callers;
  for (const Bytes& job : jobs) callers += TextOf(loopback::NarrowAt(job, 40), "voice_host");
  EXPECT_EQ(callers, "ABA");
  EXPECT_EQ(voiceEnd.Packages().size(), 3u);
  EXPECT_EQ(Occurrences(Log(), "calls from 127.0.5.1 within the call interval (10 s) are answered, not relayed"), 1);
}

// A burst of ten at once, then one a second: the hub's answers tell each message's second, which
// the relay counts by.
TEST_F(SeatBoundsEndToEnd, ASeatAddressChatsInABurstOfTenThenOneASecond) {
  ASSERT_NO_FATAL_FAILURE(StartHub());
  TcpPeer& typist = Seat(Address(6, 1), "A");
  TcpPeer& other = Seat(Address(6, 2), "B");
  MoveClockToMinuteStart();

  std::vector<std::string> sent, relayed;
  int left = 10;
  DWORD counted = 0;
  auto type = [&](const std::string& text) {
    const Bytes answer = typist.Exchange(loopback::JsonRequest(CMD_SENDMSG2MONITOR, Chat(text)));
    ASSERT_EQ(answer.size(), 44u);
    const DWORD second = loopback::U32At(answer, 40);
    if (counted) left = std::min<DWORD>(10, left + (second - counted));
    counted = second;
    if (left > 0) {
      --left;
      relayed.push_back(text);
    }
  };
  for (int i = 0; i < 15; ++i) type("m" + std::to_string(i));
  ASSERT_EQ(other.Exchange(loopback::JsonRequest(CMD_SENDMSG2MONITOR, Chat("o1"))).size(), 44u);
  relayed.push_back("o1");
  EXPECT_GE(relayed.size(), 11u);
  EXPECT_EQ(PushesUntil("o1"), relayed);

  relayed.clear();
  MoveClockBy(2000);
  for (int i = 15; i < 18; ++i) type("m" + std::to_string(i));
  ASSERT_EQ(other.Exchange(loopback::JsonRequest(CMD_SENDMSG2MONITOR, Chat("o2"))).size(), 44u);
  relayed.push_back("o2");
  EXPECT_EQ(PushesUntil("o2"), relayed);
  EXPECT_EQ(Occurrences(Log(),
                        "chat messages from 127.0.6.1 past 10 at once and one a second are answered, not "
                        "relayed"),
            1);
}

}  // namespace
