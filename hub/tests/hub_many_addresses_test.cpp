// The real hub against a seat whose PC holds many addresses of the café's subnet (127.0.x.y
// here): links that never read their replies, packages never finished, every place of a service
// held, the descriptors of the process run short. The limits are set small so that each case runs
// in seconds; the memory and the times each takes are measured by bench_hub_soak.
#include <cafe_outside.h>
#include "hub_process.h"

#include <net/testing/log_file.h>
#include <net/testing/packages.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>
#include <net/testing/udp_listener.h>

#include <net/package.h>
#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

#include <merix/config.h>
#include <merix/descriptors.h>
#include <merix/package_header.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using loopback::Bytes;
using Links = std::vector<std::unique_ptr<loopback::TcpPeer>>;

const Bytes kQuery = loopback::Request(CMD_QUERY_CLIENTSET);  // anyone's question, with its answer
const Bytes kHello = loopback::JsonRequest(CMD_CLIENT_HELLO, "PC-01");

std::string Address(int third, int fourth) { return "127.0." + std::to_string(third) + "." + std::to_string(fourth); }

// The billing agent's upload of the seats it bills, each name as long as a name may be: for 2,000
// seats some 260 KB.
Bytes BillingUpload(DWORD seats) {
  constexpr DWORD kUploadByName = 6;
  Bytes buffer(64 + seats * 132);
  package upload;
  upload.Init(buffer.data(), static_cast<DWORD>(buffer.size()), merix::CMD_ASSIST_UPLOAD, 7);
  upload.WriteU32(kUploadByName);
  upload.WriteU32(seats);
  for (DWORD i = 0; i < seats; ++i) {
    std::wstring name = L"SEAT-" + std::to_wstring(i);
    name.resize(63, L'x');
    upload.WriteWStr(name.c_str());
  }
  buffer.resize(upload.Length());
  return buffer;
}

// Sends the request again and again on every link without reading anything, until no link takes
// more for a while: the hub's sockets and these hold what they can. The links take little to read,
// so that answers soon wait in the hub. Bounded in bytes and time.
void FloodWithoutReading(const Links& links, const Bytes& request) {
  constexpr int kSmallWindow = 4096;
  Bytes burst;
  for (int i = 0; i < 100; ++i) burst.insert(burst.end(), request.begin(), request.end());
  std::vector<size_t> sent(links.size());
  for (auto& link : links) {
    setsockopt(link->fd(), SOL_SOCKET, SO_RCVBUF, &kSmallWindow, sizeof kSmallWindow);
    fcntl(link->fd(), F_SETFL, fcntl(link->fd(), F_GETFL) | O_NONBLOCK);
  }
  for (int roundsRefused = 0; roundsRefused < 10;) {
    bool taken = false;
    for (size_t i = 0; i < links.size(); ++i) {
      if (sent[i] >= (size_t{8} << 20)) continue;
      const size_t into = sent[i] % request.size();  // a send cut short goes on where it stopped
      const ssize_t n = ::send(links[i]->fd(), burst.data() + into, burst.size() - into, MSG_NOSIGNAL);
      if (n > 0) sent[i] += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) sent[i] = SIZE_MAX;  // closed
      taken |= n > 0;
    }
    roundsRefused = taken ? 0 : roundsRefused + 1;
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Whether the hub closed the link (end of stream or reset) within the time.
bool ClosedByHub(int fd, int milliseconds) {
  pollfd ready{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&ready, 1, milliseconds) != 1) return false;
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Reads whatever the hub sent until the link ends; false when it stays open for 5 s.
bool EndsAfterItsBacklog(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::vector<char> sink(1 << 16);
  for (;;) {
    const ssize_t n = ::recv(fd, sink.data(), sink.size(), 0);
    if (n > 0) continue;
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

// Links from the addresses 127.0.third.1 on, count of each, that send the request and read its
// answer (or nothing, when the request is empty), then idle.
Links OpenIdleLinks(int third, int addresses, int count, WORD port, const Bytes& request) {
  Links links;
  for (int a = 1; a <= addresses; ++a)
    for (int i = 0; i < count; ++i) {
      links.push_back(std::make_unique<loopback::TcpPeer>(Address(third, a).c_str(), port));
      if (!request.empty()) links.back()->Exchange(request);
    }
  return links;
}

class HubUnderManyAddresses : public testing::Test {
 protected:
  void SetUp() override {
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", L"0");
    AfxSetConfigString(L"config", L"cloudport", L"0");
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(console.Port()).c_str());
    ASSERT_TRUE(outside.Start());
  }

  // The hub with the settings of a case, once both services serve.
  void StartHub(std::vector<std::pair<const wchar_t*, const wchar_t*>> settings,
                std::optional<rlim_t> descriptorLimit = {}) {
    for (const auto& [name, value] : settings) AfxSetConfigString(L"config", name, value);
    hub = std::make_unique<HubProcess>(std::vector<std::string>{}, HubProcess::PortFiles::Forget, descriptorLimit);
    voicePort = hub->ServicePort("VoiceSev");
    cloudPort = hub->ServicePort("CloudSev");
    ASSERT_NE(voicePort, 0);
    ASSERT_NE(cloudPort, 0);
  }
  void StopHub() {
    hub->Signal(SIGTERM);
    EXPECT_EQ(hub->Wait(), 0);
  }

  // A seat on its own address says hello and is answered, and the console logs on through the
  // cloud service (which asks the café's database) and says hello to the voice service; their
  // links stay open.
  void ExpectSeatAndConsoleServed() {
    seat = std::make_unique<loopback::TcpPeer>("127.0.0.4", voicePort);
    EXPECT_EQ(seat->Exchange(kHello).size(), PACKAGE_HEADER_SIZE);
    consoleLogon = std::make_unique<loopback::TcpPeer>("127.0.0.2", cloudPort);
    EXPECT_TRUE(LogOnConsole(*consoleLogon, outside.passwordNumber));
    consoleLink = std::make_unique<loopback::TcpPeer>("127.0.0.2", voicePort);
    EXPECT_EQ(consoleLink->Exchange(loopback::Request(CMD_MONITOR_HELLO)).size(), 45u);
  }

  bool WaitForLogLine(const char* log, const std::string& line) {
    for (int i = 0; i < 200; ++i) {
      if (ReadLogFile(home, log).find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  merix_testing::TempHome home;
  loopback::UdpListener console{"127.0.0.2"};
  CafeOutside outside{(home / "cafe.db").string()};
  std::unique_ptr<HubProcess> hub;
  WORD voicePort = 0, cloudPort = 0;
  std::unique_ptr<loopback::TcpPeer> seat, consoleLogon, consoleLink;
};

// Links that ask and never read are no longer read once their answers wait, and are closed when
// the package time-out has passed; a seat is answered all along.
TEST_F(HubUnderManyAddresses, LinksThatNeverReadAreClosedAfterThePackageTimeWhileASeatIsServed) {
  StartHub({{L"packagetimeout", L"2"}});
  Links flooding = OpenIdleLinks(2, 2, 2, voicePort, {});
  FloodWithoutReading(flooding, kQuery);
  loopback::TcpPeer seat("127.0.0.4", voicePort);
  EXPECT_EQ(seat.Exchange(kHello).size(), PACKAGE_HEADER_SIZE);
  EXPECT_GT(seat.Exchange(kQuery).size(), PACKAGE_HEADER_SIZE);

  EXPECT_TRUE(WaitForLogLine("tolvanesev", "replies not read for 2 s, connection closed.(ip=127.0.2."));
  for (auto& link : flooding) EXPECT_TRUE(EndsAfterItsBacklog(link->fd()));
  EXPECT_EQ(seat.Exchange(kHello).size(), PACKAGE_HEADER_SIZE);
  StopHub();
}

// Packages announced long and never finished take the module's budget and no more: links that
// need more are closed at once, while the small packages of a seat, even cut in pieces, go through.
TEST_F(HubUnderManyAddresses, UnfinishedPackagesHoldNoMoreThanTheBudgetAndASeatGetsThrough) {
  StartHub({{L"bufferbudget", L"1"}});
  Bytes almost = loopback::RawHeader(PACKAGE_MAGIC, PACKAGE_MAX_LENGTH);
  almost.resize(PACKAGE_MAX_LENGTH - 1, 'x');
  Links unfinished = OpenIdleLinks(3, 8, 1, voicePort, {});
  for (auto& link : unfinished) link->Send(almost);  // fails once the hub has closed the link
  EXPECT_TRUE(WaitForLogLine("tolvanesev", "the service's buffers are spent, connection closed.(ip=127.0.3."));
  int closed = 0;
  for (auto& link : unfinished) closed += ClosedByHub(link->fd(), 1000) ? 1 : 0;
  EXPECT_GE(closed, 7);  // the budget holds one such package at the most

  loopback::TcpPeer seat("127.0.0.4", voicePort);
  ASSERT_TRUE(seat.Send(Bytes(kHello.begin(), kHello.begin() + 30)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(seat.Send(Bytes(kHello.begin() + 30, kHello.end())));
  EXPECT_EQ(seat.Receive().size(), PACKAGE_HEADER_SIZE);
  StopHub();
}

// Packages one byte short of their announced length hold the budget of the cloud service for as
// long as they like; the billing agent's upload, coming in slow pieces, takes the part of the budget
// kept for the addresses the service knows and, beyond it, the budget of those that have held it
// the longest, and is answered.
TEST_F(HubUnderManyAddresses, AnUploadInSlowPiecesIsServedWhileUnfinishedPackagesHoldTheBudget) {
  StartHub({{L"bufferbudget", L"1"}, {L"agentip", L"127.0.0.9"}});
  constexpr DWORD kAnnounced = 256 * 1024;
  Bytes unfinished = loopback::RawHeader(PACKAGE_MAGIC, kAnnounced);
  unfinished.resize(kAnnounced - 1, 'x');
  Links holding = OpenIdleLinks(8, 5, 1, cloudPort, {});
  for (auto& link : holding) link->Send(unfinished);  // fails once the hub has closed the link
  // The budget is spent: more than it holds was sent, and the hub says so.
  EXPECT_TRUE(WaitForLogLine("tolvanesev", "the service's buffers are spent, connection closed.(ip=127.0.8.") ||
              WaitForLogLine("tolvanesev", "the longest held buffer of 127.0.8."));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // beyond what a transfer takes

  const Bytes upload = BillingUpload(4000);
  ASSERT_GT(upload.size(), 512u * 1024);  // beyond the part kept, a quarter of the budget
  loopback::TcpPeer agent("127.0.0.9", cloudPort);
  constexpr size_t kPiece = 16 * 1024;
  for (size_t sent = 0; sent < upload.size(); sent += kPiece) {
    const auto from = upload.begin() + static_cast<ptrdiff_t>(sent);
    ASSERT_TRUE(agent.Send(Bytes(from, from + static_cast<ptrdiff_t>(std::min(kPiece, upload.size() - sent)))));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const Bytes reply = agent.Receive();
  EXPECT_EQ(reply.size(), PACKAGE_HEADER_SIZE);
  EXPECT_EQ(loopback::U32At(reply, 8), DWORD{merix::CMD_ASSIST_UPLOAD});
  EXPECT_EQ(loopback::U32At(reply, 20), 0u);  // no error
  EXPECT_TRUE(WaitForLogLine("tolvanesev", "the longest held buffer of 127.0.8."));
  StopHub();
}

// With every place of both services held by idle links of other addresses, a new seat and the
// console are served: each takes the place of the longest-idle link of an address holding many.
// A seat's one idle link is never the one cut, and the addresses cut cannot take their places back.
TEST_F(HubUnderManyAddresses, WithEveryPlaceHeldASeatAndTheConsoleAreServedAndAnIdleSeatKeepsItsLink) {
  StartHub({{L"maxconnections", L"40"}});
  loopback::TcpPeer idleSeat("127.0.0.5", voicePort);
  ASSERT_EQ(idleSeat.Exchange(kHello).size(), PACKAGE_HEADER_SIZE);
  Links held = OpenIdleLinks(4, 5, 9, voicePort, kQuery);
  Links heldCloud = OpenIdleLinks(4, 5, 9, cloudPort, loopback::Request(0x1234));
  Links silent = OpenIdleLinks(5, 1, 5, voicePort, {});
  loopback::TcpPeer refused(Address(4, 1).c_str(), voicePort);
  EXPECT_TRUE(refused.PeerClosed());  // every place is held

  ExpectSeatAndConsoleServed();
  EXPECT_TRUE(WaitForLogLine("tolvanesev", "the longest idle connection of the address holding the most closed"));
  for (int a = 1; a <= 5; ++a) {
    loopback::TcpPeer again(Address(4, a).c_str(), voicePort);
    EXPECT_TRUE(again.PeerClosed()) << Address(4, a);
  }
  EXPECT_GT(idleSeat.Exchange(kQuery).size(), PACKAGE_HEADER_SIZE);
  EXPECT_GT(seat->Exchange(kQuery).size(), PACKAGE_HEADER_SIZE);
  StopHub();
}

// The hub opens as many descriptors as the system lets it, and its services share them with a
// reserve for the hub's own links. Idle links of a few addresses fill the cloud service beyond its
// quarter, seats with one link each the voice service's quarter: the console's logon (a link to
// the café's database) is served, and so is one more seat, the cloud service giving the voice
// service a place back; no seat loses its link.
TEST_F(HubUnderManyAddresses, TheHubRaisesItsDescriptorLimitAndTheServicesShareItWithAReserve) {
  constexpr rlim_t kLimit = 1000;
  const size_t kPool = kLimit - AfxOwnDescriptorReserve(kLimit);
  const size_t kMost = kPool - kPool / 4;               // what the other's floor leaves
  AfxRaiseDescriptorLimit();                            // this test's own links
  StartHub({{L"maxconnectionsperip", L"64"}}, kLimit);  // few addresses fill a service
  std::ifstream limits("/proc/" + std::to_string(hub->Pid()) + "/limits");
  std::string line;
  while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {
  }
  EXPECT_EQ(line.substr(0, 60), "Max open files            1000                 1000         ");
  EXPECT_NE(ReadLogFile(home, "sorvanehub").find("open descriptors: the limit is the hard limit, 1000 (it was 500)"),
            std::string::npos);
  const std::string clamped =
      "maxconnections 12000 is beyond what this service may hold of the descriptors the process may open, " +
      std::to_string(kMost) + " taken.(limit=1000,reserve=256)";
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), clamped), 2);

  Links cloudHeld = OpenIdleLinks(6, kMost / 64 + 1, 64, cloudPort, loopback::Request(0x1234));
  Links seats = OpenIdleLinks(7, kPool / 4, 1, voicePort, kHello);
  ExpectSeatAndConsoleServed();
  for (auto& seat : seats) EXPECT_GT(seat->Exchange(kQuery).size(), PACKAGE_HEADER_SIZE);
  StopHub();
}

}  // namespace
