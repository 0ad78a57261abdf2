#include "door_filters.h"

#include "address_record.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <merix/testing/private_network.h>

using merix_internal::DoorFilters;

namespace {

// 127.0.0.7, .9, .8, .10
constexpr DWORD kCrowdIp = 0x0700007F, kOtherCrowdIp = 0x0900007F, kSeatIp = 0x0800007F, kConsoleIp = 0x0A00007F;
constexpr int kDoorCount = 8;
// How long a door may take to queue a connection whose connect has returned.
constexpr int kQueuedWithinMs = 2000;
// Debian 12's kernel's option memory of a socket.
constexpr size_t kCafeOptionMemory = 20480;

// 127.<a>.<b>.<c> of the number, in network byte order.
DWORD Loopback(uint32_t number) { return htonl(0x7F000000u | number); }

sockaddr_in Address(DWORD ipv4, WORD port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ipv4;
  address.sin_port = htons(port);
  return address;
}

// Listening sockets sharing a port on 127.0.0.1, in the order they joined the group.
class Doors {
 public:
  Doors() {
    for (int i = 0; i < kDoorCount; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      const int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
      const sockaddr_in at = Address(htonl(INADDR_LOOPBACK), m_port);
      if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(fd, 256) != 0) m_broken = true;
      if (m_port == 0) {
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
        m_port = ntohs(bound.sin_port);
      }
      m_fds.push_back(fd);
    }
  }
  ~Doors() {
    for (int fd : m_fds) close(fd);
  }
  bool Broken() const { return m_broken; }
  int First() const { return m_fds.front(); }
  const std::vector<int>& All() const { return m_fds; }
  WORD Port() const { return m_port; }

  // The door a connection from the address waits at, once its handshake is through; -1 for none.
  int DoorOf(DWORD ipv4) const {
    const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in from = Address(ipv4, 0), to = Address(htonl(INADDR_LOOPBACK), m_port);
    int door = -1;
    if (bind(peer, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
        connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      // The connect returns once the peer's side of the handshake is through; the door queues the
      // connection as the last segment reaches it, which on a busy machine may be a moment later.
      std::vector<pollfd> waits;
      for (int i = 0; i < kDoorCount; ++i) waits.push_back({m_fds[i], POLLIN, 0});
      if (poll(waits.data(), waits.size(), kQueuedWithinMs) > 0) {
        for (int i = 0; i < kDoorCount && door < 0; ++i) {
          const int accepted = accept4(m_fds[i], nullptr, nullptr, SOCK_CLOEXEC);
          if (accepted >= 0) {
            door = i;
            close(accepted);
          }
        }
      }
    }
    close(peer);
    return door;
  }

  // Which of the addresses complete a connection: each connects once, and those that do are seen
  // before the rest are looked at; an opening segment dropped is sent again only a second later.
  std::set<DWORD> Connecting(const std::vector<DWORD>& sources, const std::set<DWORD>& expected) const {
    std::vector<int> peers;
    const sockaddr_in to = Address(htonl(INADDR_LOOPBACK), m_port);
    for (const DWORD source : sources) {
      const int peer = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      const sockaddr_in from = Address(source, 0);
      bind(peer, reinterpret_cast<const sockaddr*>(&from), sizeof from);
      connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      peers.push_back(peer);
    }
    std::set<DWORD> connected;
    for (int tries = 0; tries < 500 && connected.size() < expected.size(); ++tries) {
      connected.clear();
      for (size_t i = 0; i < peers.size(); ++i) {
        sockaddr_in peerAddress{};
        socklen_t size = sizeof peerAddress;
        if (getpeername(peers[i], reinterpret_cast<sockaddr*>(&peerAddress), &size) == 0) connected.insert(sources[i]);
      }
      if (connected.size() < expected.size()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const int peer : peers) close(peer);
    for (const int fd : m_fds)
      for (int accepted; (accepted = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) close(accepted);
    return connected;
  }

 private:
  std::vector<int> m_fds;
  WORD m_port = 0;
  bool m_broken = false;
};

// The known addresses wait at the first door at all times, unless they are the crowd's; a crowd's
// connections wait at the doors after the second, spread over them; every other address waits at
// the second while there is a crowd, and with the crowd's while there is none.
TEST(DoorFiltersTest, EachAddressWaitsAtTheDoorsOfItsKind) {
  enum class At { Known, Others, Crowd };
  struct Case {
    std::vector<DWORD> crowd, known;
    DWORD from;
    At at;
  };
  const Case cases[] = {
      {{}, {}, kSeatIp, At::Crowd},
      {{}, {}, kCrowdIp, At::Crowd},
      {{kCrowdIp}, {}, kCrowdIp, At::Crowd},
      {{kCrowdIp}, {}, kSeatIp, At::Others},
      {{kCrowdIp, kOtherCrowdIp}, {}, kOtherCrowdIp, At::Crowd},
      {{kCrowdIp, kOtherCrowdIp}, {}, kSeatIp, At::Others},
      {{}, {kConsoleIp}, kConsoleIp, At::Known},
      {{}, {kConsoleIp}, kSeatIp, At::Crowd},
      {{kCrowdIp}, {kConsoleIp}, kConsoleIp, At::Known},
      {{kCrowdIp}, {kConsoleIp}, kSeatIp, At::Others},
      {{kCrowdIp}, {kConsoleIp, kCrowdIp}, kCrowdIp, At::Crowd},
  };
  Doors doors;
  ASSERT_FALSE(doors.Broken());
  DoorFilters filters;
  for (const Case& c : cases) {
    ASSERT_TRUE(filters.Steer(doors.First(), c.crowd, c.known, kDoorCount).applied);
    std::set<int> used;
    for (int i = 0; i < 24; ++i) used.insert(doors.DoorOf(c.from));
    SCOPED_TRACE(testing::Message() << c.crowd.size() << " in the crowd, " << c.known.size() << " known, from "
                                    << std::hex << c.from);
    EXPECT_FALSE(used.contains(-1));
    switch (c.at) {
      case At::Known:
        EXPECT_EQ(used, std::set<int>{DoorFilters::kKnownDoor});
        break;
      case At::Others:
        EXPECT_EQ(used, std::set<int>{DoorFilters::kOthersDoor});
        break;
      case At::Crowd:
        EXPECT_GE(*used.begin(), DoorFilters::kFirstCrowdDoor);
        EXPECT_GT(used.size(), 1u);  // spread by port, even for one address
        break;
    }
  }
}

// Single addresses and runs of neighbours, around the edges of each.
TEST(DoorFiltersTest, TheGateDropsTheOpeningSegmentsOfItsAddressesAlone) {
  const std::vector<DWORD> gated = {Loopback(5),  Loopback(6),  Loopback(7),      Loopback(8),
                                    Loopback(20), Loopback(22), Loopback(0x10000)};
  const std::vector<DWORD> sources = {Loopback(4),      Loopback(5),       Loopback(6),      Loopback(8),
                                      Loopback(9),      Loopback(20),      Loopback(21),     Loopback(22),
                                      Loopback(0xFFFF), Loopback(0x10000), Loopback(0x10001)};
  const std::set<DWORD> passing = {Loopback(4), Loopback(9), Loopback(21), Loopback(0xFFFF), Loopback(0x10001)};
  Doors doors;
  ASSERT_FALSE(doors.Broken());
  DoorFilters filters;
  const DoorFilters::Outcome outcome = filters.Gate(doors.All(), gated);
  ASSERT_TRUE(outcome.applied);
  EXPECT_EQ(outcome.leftOut, 0u);
  EXPECT_TRUE(filters.GateWasOn());
  EXPECT_EQ(doors.Connecting(sources, passing), passing);
  ASSERT_TRUE(filters.Gate(doors.All(), {}).applied);
  const std::set<DWORD> all(sources.begin(), sources.end());
  EXPECT_EQ(doors.Connecting(sources, all), all);
}

// What fails in the child, said back to the test.
class Checks {
 public:
  void operator()(bool holds, const std::string& what) {
    if (!holds) m_failures << what << "\n";
  }
  std::string Failures() const { return m_failures.str(); }

 private:
  std::ostringstream m_failures;
};

// Many addresses without neighbours, the least pressing last: more than either program holds.
std::vector<DWORD> LongestCrowd() {
  std::vector<DWORD> crowd;
  for (uint32_t i = 0; i < merix_internal::AddressRecord::kMostAddresses; ++i) crowd.push_back(Loopback(2 * i + 2));
  return crowd;
}

// The longest lists the module keeps, of addresses without neighbours, on the kernel a café runs:
// each program holds what fits, goes on over the one before, and a shorter list always goes on.
TEST(DoorFiltersTest, TheLargestProgramsGoOnTwiceInARowWithACafesOptionMemory) {
  const merix_testing::PrivateNetworkRun run = merix_testing::InPrivateNetwork(kCafeOptionMemory, [] {
    Checks check;
    check(merix_internal::FilterProgram::OptionMemory() == kCafeOptionMemory, "the namespace's option memory is read");
    const std::vector<DWORD> crowd = LongestCrowd();
    const std::vector<DWORD> known(crowd.end() - 32, crowd.end());
    Doors doors;
    check(!doors.Broken(), "the doors open");
    DoorFilters filters;
    size_t leftOut = 0;
    for (int round = 0; round < 2; ++round) {
      const DoorFilters::Outcome gate = filters.Gate(doors.All(), crowd);
      const DoorFilters::Outcome steering = filters.Steer(doors.First(), crowd, known, kDoorCount);
      check(gate.applied, "the gate goes on, round " + std::to_string(round));
      check(steering.applied, "the steering goes on, round " + std::to_string(round));
      // Two thousand and more of them, more than a /22 of seats.
      check(gate.leftOut > 0 && crowd.size() - gate.leftOut >= 2000, "the gate holds what fits");
      check(steering.leftOut > 0 && crowd.size() - steering.leftOut >= 2000, "the steering holds what fits");
      check(round == 0 || gate.leftOut == leftOut, "the gate holds as many again");
      leftOut = gate.leftOut;
    }
    const DWORD first = crowd.front(), last = crowd.back();
    check(doors.Connecting({first, last}, {last}) == std::set<DWORD>{last},
          "the most pressing address is dropped, the least pressing passes");
    const std::vector<DWORD> shorter(crowd.begin() + 1, crowd.begin() + 100);
    check(filters.Gate(doors.All(), shorter).applied, "a shorter gate goes on");
    check(doors.Connecting({first}, {first}) == std::set<DWORD>{first}, "an address that left the gate passes");
    return check.Failures();
  });
  if (run.outcome == merix_testing::PrivateNetworkRun::Outcome::Impossible) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.outcome, merix_testing::PrivateNetworkRun::Outcome::Passed) << run.message;
}

// A program the kernel refuses though the option memory it was made for lets it through (that
// memory lowered meanwhile, as an allocation failing under pressure refuses it too) goes on shorter,
// or not at all, and says the kernel refused it. Nothing of the refusal stays: the next program
// holds what the option memory lets through again.
TEST(DoorFiltersTest, AProgramTheKernelRefusedHoldsWhatTheOptionMemoryLetsNextTime) {
  constexpr size_t kNewerOptionMemory = 131072;
  const merix_testing::PrivateNetworkRun run = merix_testing::InPrivateNetwork(kNewerOptionMemory, [] {
    Checks check;
    const std::vector<DWORD> crowd = LongestCrowd();
    const std::vector<DWORD> known(crowd.end() - 32, crowd.end());
    Doors doors;
    check(!doors.Broken(), "the doors open");
    const struct {
      const char* name;
      std::function<DoorFilters::Outcome(DoorFilters&)> putOn;
    } programs[] = {
        {"the gate", [&](DoorFilters& filters) { return filters.Gate(doors.All(), crowd); }},
        {"the steering", [&](DoorFilters& filters) { return filters.Steer(doors.First(), crowd, known, kDoorCount); }},
    };
    // The memory while the kernel refuses, and whether a shorter program goes on within it.
    const struct {
      size_t optionMemory;
      bool shorterGoesOn;
    } cases[] = {{kCafeOptionMemory, true}, {64, false}};
    for (const auto& program : programs) {
      for (const auto& c : cases) {
        const std::string what = std::string(program.name) + " refused at " + std::to_string(c.optionMemory) + ": ";
        DoorFilters filters;  // for the memory of the namespace's start
        const DoorFilters::Outcome first = program.putOn(filters);
        check(first.applied && !first.refused && first.leftOut > 0, what + "holds what fits at first");
        check(merix_testing::SetOptionMemory(c.optionMemory), what + "the memory is lowered");
        const DoorFilters::Outcome refused = program.putOn(filters);
        check(refused.refused && refused.error == ENOMEM, what + "the kernel's refusal is said");
        check(refused.applied == c.shorterGoesOn, what + "a shorter program goes on where one fits");
        check(!refused.applied || refused.leftOut > first.leftOut, what + "the shorter program holds fewer");
        check(merix_testing::SetOptionMemory(kNewerOptionMemory), what + "the memory is raised again");
        const DoorFilters::Outcome again = program.putOn(filters);
        check(again.applied && !again.refused && again.leftOut == first.leftOut, what + "holds as many as at first");
      }
    }
    return check.Failures();
  });
  if (run.outcome == merix_testing::PrivateNetworkRun::Outcome::Impossible) GTEST_SKIP() << run.message;
  EXPECT_EQ(run.outcome, merix_testing::PrivateNetworkRun::Outcome::Passed) << run.message;
}

}  // namespace
