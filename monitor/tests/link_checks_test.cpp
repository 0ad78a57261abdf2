/*
 * Checks how the link checks and the host list download read replies, using a recording peer that
 * returns chosen body bytes. Body wraps those bytes in a valid header, so what varies is the
 * content rather than the framing. Together the tests separate a peer that was reached from one
 * whose answer could be used.
 */
#include "package_bytes.h"

#include <monitor/link_checks.h>

#include <net/package.h>
#include <net/testing/recording_peer.h>

#include <gtest/gtest.h>

namespace {

using loopback::RecordingPeer;

// A peer answering every request with the given body after a status-0 header.
RecordingPeer::Answer Body(std::vector<BYTE> body, DWORD status = 0) {
  return [body, status](const std::vector<BYTE>& request) {
    const DWORD length = static_cast<DWORD>(PACKAGE_HEADER_SIZE + body.size());
    // The command at offset 8 is echoed from the request, and the status then goes into offset 20.
    std::vector<BYTE> reply = PackageBytes(PACKAGE_MAGIC, length, U32At(request, 8), length);
    std::memcpy(reply.data() + 20, &status, 4);
    std::copy(body.begin(), body.end(), reply.begin() + PACKAGE_HEADER_SIZE);
    return reply;
  };
}

TEST(CheckVoiceLink, ReadsTheVoiceEndOnlyFromAWholeAnswer) {
  {
    // The first body byte is the up flag and the next four the address: 7F 00 00 09 read as a
    // little-endian number gives 0x0900007F.
    RecordingPeer voice("127.0.0.1", 0, Body({1, 0x7F, 0, 0, 9}));
    ConsoleSocket socket;
    const VoiceLinkCheck check = CheckVoiceLink(socket, L"127.0.0.1", voice.Port());
    EXPECT_TRUE(check.reached);
    ASSERT_TRUE(check.voiceEnd);
    EXPECT_TRUE(check.voiceEnd->up);
    EXPECT_EQ(check.voiceEnd->ipv4, 0x0900007Fu);
    const auto sent = voice.WaitFor(1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(U32At(sent[0], 8), CMD_MONITOR_HELLO);
  }
  {
    RecordingPeer voice("127.0.0.1", 0, Body({1, 0x7F}));  // cut short: offsets 41 to 44 are not there
    ConsoleSocket socket;
    const VoiceLinkCheck check = CheckVoiceLink(socket, L"127.0.0.1", voice.Port());
    EXPECT_TRUE(check.reached);
    EXPECT_FALSE(check.voiceEnd);
  }
}

TEST(CheckChargeAgentLink, ABareAnswerIsNoState) {
  struct Case {
    std::vector<BYTE> body;
    std::optional<BYTE> state;
  };
  // A body of 0 is a real state and must stay distinct from no body, which yields nullopt although
  // the peer was reached.
  for (const Case& c : {Case{{1}, 1}, Case{{0}, 0}, Case{{}, std::nullopt}}) {
    RecordingPeer cloud("127.0.0.1", 0, Body(c.body));
    ConsoleSocket socket;
    bool reached = false;
    EXPECT_EQ(CheckChargeAgentLink(socket, L"127.0.0.1", cloud.Port(), reached), c.state);
    EXPECT_TRUE(reached);
  }
}

// The count is written as given, not taken from the list, so a test can announce more records than
// follow.
std::vector<BYTE> HostList(const std::vector<std::pair<DWORD, std::wstring>>& hosts, DWORD count) {
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), 0, 0);
  p.WriteU32(count);
  for (const auto& [ipv4, name] : hosts) {
    p.WriteU32(ipv4);
    p.WriteWStr(name.c_str());
  }
  // The header is cut off because Body puts its own in front.
  return std::vector<BYTE>(bytes.begin() + PACKAGE_HEADER_SIZE, bytes.begin() + p.Length());
}

TEST(GetHostsFromCloud, ABrokenListLeavesTheTableAsItWas) {
  HostInfoTable table;
  {
    RecordingPeer cloud("127.0.0.1", 0, Body(HostList({{11, L"A01"}, {12, L"B02"}, {11, L"again"}}, 3)));
    ConsoleSocket socket;
    ASSERT_TRUE(GetHostsFromCloud(socket, L"127.0.0.1", cloud.Port(), table));
    const auto hosts = table.Copy();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(std::wstring(hosts.at(11)->name), L"A01");  // the first record of an address wins
  }
  // The first list announces two records but holds one, the second has a 40-character name.
  // Address 13 is new, so storing even the readable record would raise the size to 3.
  for (const auto& broken : {HostList({{13, L"C03"}}, 2), HostList({{13, std::wstring(40, L'x')}}, 1)}) {
    RecordingPeer cloud("127.0.0.1", 0, Body(broken));
    ConsoleSocket socket;
    EXPECT_FALSE(GetHostsFromCloud(socket, L"127.0.0.1", cloud.Port(), table));
    EXPECT_EQ(table.Copy().size(), 2u);
  }
}

}  // namespace
