/*
 * Tests the request and reply formats on plain byte buffers, then AgentChannel over loopback UDP
 * against a FakeAgent. The agent's handler turns each request into the datagram to answer with, so
 * a test scripts right, wrong or empty answers there. The channel tests then check which answer
 * Exchange accepts, and how it ends on a timeout, a cancel or a missing address. Short limits of
 * 300 ms keep the tests that wait for a timeout quick.
 */
#include "agent_channel.h"
#include "agent_protocol.h"
#include "fake_agent.h"

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <atomic>
#include <future>

namespace agentconfig {
namespace {

using agentconfig_testing::Bytes;
using agentconfig_testing::FakeAgent;
using agentconfig_testing::Reply;
using agentconfig_testing::Request;

// Network byte order, as the addresses from host_facts are.
const DWORD kLoopback = htonl(INADDR_LOOPBACK);

// Copies the bytes because an offset into a datagram need not be aligned for a DWORD; the value is
// read in the host's byte order.
DWORD U32At(const Bytes& b, size_t offset) {
  DWORD v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

TEST(AgentProtocolTest, RequestsCarryTheHeaderAndFields) {
  const auto apply = MakeRequest(CMD_APPLY_SETTINGS);
  ASSERT_EQ(apply->bytes.size(), 40u);
  EXPECT_EQ(U32At(apply->bytes, 0), 0x2E706B67u);
  EXPECT_EQ(U32At(apply->bytes, 4), 40u);
  EXPECT_EQ(U32At(apply->bytes, 8), CMD_APPLY_SETTINGS);
  EXPECT_EQ(U32At(apply->bytes, 16), 256u);

  const auto test = MakeTestRequest({3, 1, 2, L"127.0.0.1", L"sa", L"pw", L"db", L""});
  ASSERT_NE(test, nullptr);
  // The 40-byte header, three 4-byte numbers, six fixed bytes for each of five texts, and two
  // bytes per character: 40 + 12 + 30 + 30 = 112.
  EXPECT_EQ(test->bytes.size(), 40u + 12 + 5 * 6 + 2 * (9 + 2 + 2 + 2));
  EXPECT_EQ(U32At(test->bytes, 40), 3u);
  EXPECT_EQ(U32At(test->bytes, 48), 2u);
  EXPECT_EQ(U32At(test->bytes, 52), 9u);  // the address's length in UTF-16 units
}

TEST(AgentProtocolTest, TestRequestHoldsAtMost471Characters) {
  // The fixed part takes 40 + 12 + 30 = 82 bytes, and 471 characters take 942, which makes exactly
  // 1024. One more character would need 1026, so no request is made.
  TestFields fields{3, 1, 1, std::wstring(471, L'a'), L"", L"", L"", L""};
  const auto fits = MakeTestRequest(fields);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->bytes.size(), 1024u);
  fields.address += L"a";
  EXPECT_EQ(MakeTestRequest(fields), nullptr);
}

// RejectReason returns an empty text for a reply it accepts. A state query may be answered by its
// own command or by a result code that belongs to it, but not by the result of another query.
TEST(AgentProtocolTest, RepliesAreCheckedAgainstTheRequestInFlight) {
  struct Case {
    const char* what;
    Bytes datagram;
    DWORD request;
    bool accepted;
  };
  Bytes wrongLength = Reply(CMD_APPLY_SETTINGS, RESULT_APPLIED);
  // The extra byte comes after the header was written, so the length in the header is now one less
  // than the datagram's size.
  wrongLength.push_back(0);
  Bytes badMagic = Reply(CMD_APPLY_SETTINGS, RESULT_APPLIED);
  badMagic[0] ^= 1;
  const Case cases[] = {
      {"echoed command", Reply(CMD_APPLY_SETTINGS, RESULT_APPLIED), CMD_APPLY_SETTINGS, true},
      {"other request's answer", Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"6.6.6.6"), CMD_APPLY_SETTINGS,
       false},
      {"db state connected", Reply(RESULT_DB_CONNECTED), CMD_DB_STATE, true},
      {"db state echoed", Reply(CMD_DB_STATE), CMD_DB_STATE, true},
      {"server state to db query", Reply(RESULT_SERVER_CONNECTED), CMD_DB_STATE, false},
      {"header length differs", wrongLength, CMD_APPLY_SETTINGS, false},
      {"bad magic", badMagic, CMD_APPLY_SETTINGS, false},
      {"short", Bytes(39, 0), CMD_APPLY_SETTINGS, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RejectReason(c.datagram.data(), c.datagram.size(), c.request).empty(), c.accepted) << c.what;
}

TEST(AgentProtocolTest, ServerAddressOf31UnitsIsReadLongerIsNot) {
  // 31 units is the longest address accepted; the 32-unit one below has to be marked invalid
  // rather than cut short.
  const Bytes ok = Reply(RESULT_SERVER_CONNECTED, std::nullopt, std::wstring(31, L'1').c_str());
  const AgentReply read = ReadReply(ok.data(), ok.size(), CMD_SERVER_STATE);
  EXPECT_TRUE(read.textValid);
  EXPECT_EQ(read.text.size(), 31u);
  const Bytes tooLong = Reply(RESULT_SERVER_CONNECTED, std::nullopt, std::wstring(32, L'1').c_str());
  EXPECT_FALSE(ReadReply(tooLong.data(), tooLong.size(), CMD_SERVER_STATE).textValid);
  Bytes cut = Reply(CMD_TEST_CONNECTION, 5, L"error text");
  // Four bytes are two UTF-16 units, so the datagram ends before its text does.
  cut.resize(cut.size() - 4);
  EXPECT_FALSE(ReadReply(cut.data(), cut.size(), CMD_TEST_CONNECTION).textValid);
}

// GoogleTest builds a new fixture for each test, so m_home exists before the body creates a
// channel and goes away after it.
class AgentChannelTest : public ::testing::Test {
 protected:
  merix_testing::TempHome m_home;
};

TEST_F(AgentChannelTest, ExchangeReturnsTheAgentsAnswer) {
  FakeAgent agent([](const Request& r) { return Reply(r.command, RESULT_APPLIED); });
  AgentChannel channel(kLoopback, agent.Port());
  const ExchangeResult result = channel.Exchange(*MakeRequest(CMD_APPLY_SETTINGS));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(ReadReply(result.reply.data(), result.reply.size(), CMD_APPLY_SETTINGS).result, RESULT_APPLIED);
}

// A datagram from another port comes first; only the agent's own answer is taken.
TEST_F(AgentChannelTest, DatagramsFromOtherSendersAreDropped) {
  const int forger = agentconfig_testing::BoundLoopbackSocket();
  // Declared outside the block so that the answer outlives the agent and the channel.
  ExchangeResult result;
  {
    // The agent's thread sends from the forger's socket: it ends before the socket closes.
    FakeAgent agent([&](const Request& r) {
      // Sent before the handler returns the real answer, with the same command and result code.
      // Only the sender's port sets it apart, and the address text shows which of the two was
      // taken.
      agentconfig_testing::SendTo(forger, r.fromPort, Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"6.6.6.6"));
      return Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"10.0.0.1");
    });
    AgentChannel channel(kLoopback, agent.Port());
    result = channel.Exchange(*MakeConnectRequest(L"10.0.0.1"));
  }
  close(forger);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(ReadReply(result.reply.data(), result.reply.size(), CMD_CONNECT_SERVER).text, L"10.0.0.1");
}

TEST_F(AgentChannelTest, NoValidAnswerTimesOut) {
  // The agent does answer, but for another command, so the reply is rejected and the wait has to
  // run out.
  FakeAgent agent([](const Request& r) { return Reply(CMD_CONNECT_SERVER, RESULT_SERVER_CONNECTED, L"6.6.6.6"); });
  AgentChannel channel(kLoopback, agent.Port(), 300);
  const ExchangeResult result = channel.Exchange(*MakeRequest(CMD_APPLY_SETTINGS));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, L"网络超时");
}

TEST_F(AgentChannelTest, LateAnswerOfAnEarlierRequestIsNotTakenForTheNext) {
  std::atomic<int> asked{0};
  // The first request gets an empty answer, so its exchange fails; the second gets the text
  // "second".
  FakeAgent agent(
      [&](const Request& r) { return ++asked == 1 ? Bytes{} : Reply(r.command, RESULT_APPLY_FAILED, L"second"); });
  AgentChannel channel(kLoopback, agent.Port(), 300);
  EXPECT_FALSE(channel.Exchange(*MakeRequest(CMD_APPLY_SETTINGS)).ok);
  // The answer to the first request comes after its wait ended, before the second request.
  const auto first = agent.WaitRequests(1);
  ASSERT_FALSE(first.empty());
  // The late answer must go to the port that the first request was sent from.
  const WORD toolPort = first.front().fromPort;
  // It comes from the agent's own socket with the command and result code of the expected answer,
  // so neither check can tell it apart. Only the text shows whether the second exchange took the
  // old datagram.
  agentconfig_testing::SendTo(agent.Socket(), toolPort, Reply(CMD_APPLY_SETTINGS, RESULT_APPLY_FAILED, L"first"));
  const ExchangeResult second = channel.Exchange(*MakeRequest(CMD_APPLY_SETTINGS));
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(ReadReply(second.reply.data(), second.reply.size(), CMD_APPLY_SETTINGS).text, L"second");
}

TEST_F(AgentChannelTest, CancelEndsTheWaitAtOnce) {
  FakeAgent agent([](const Request&) { return Bytes{}; });
  // The limit of 60 s is far above the 5 s allowed below, so an exchange that ignored Cancel would
  // fail the test instead of passing by timeout.
  AgentChannel channel(kLoopback, agent.Port(), 60000);
  auto waiting = std::async(std::launch::async, [&] { return channel.Exchange(*MakeRequest(CMD_DB_STATE)); });
  // Returns once the agent has the request, so that Cancel meets an exchange already under way and
  // not one that has yet to send.
  agent.WaitRequests(1);
  const auto start = std::chrono::steady_clock::now();
  channel.Cancel();
  EXPECT_FALSE(waiting.get().ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Cancel is lasting: a new exchange on the same channel fails as well, and with a text to show.
  const ExchangeResult afterCancel = channel.Exchange(*MakeRequest(CMD_DB_STATE));
  EXPECT_FALSE(afterCancel.ok);
  EXPECT_FALSE(afterCancel.error.empty());
}

// A request that was not sent once failed with no text, and the warning box said nothing.
TEST_F(AgentChannelTest, NoLocalAddressFailsWithoutSendingAndSaysWhy) {
  FakeAgent agent([](const Request& r) { return Reply(r.command); });
  // 0 is what LocalAgentAddress returns when the PC has no usable address.
  AgentChannel channel(0, agent.Port(), 300);
  const ExchangeResult result = channel.Exchange(*MakeRequest(CMD_DB_STATE));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, kNoLocalAddress);
  // The agent is running and would have recorded a request, so an empty list shows that none
  // reached it.
  EXPECT_TRUE(agent.Requests().empty());
}

}  // namespace
}  // namespace agentconfig
