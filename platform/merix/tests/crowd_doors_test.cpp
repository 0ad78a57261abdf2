#include "crowd_doors.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

using merix_internal::CrowdDoors;

namespace {

// 127.0.0.7, .9, .8, .10
constexpr DWORD kCrowdIp = 0x0700007F, kOtherCrowdIp = 0x0900007F, kSeatIp = 0x0800007F, kConsoleIp = 0x0A00007F;
const CrowdDoors::Clock::time_point kFirstRefusal{std::chrono::hours(1)};
constexpr int kDoorCount = 8;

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
      if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(fd, 64) != 0) ADD_FAILURE();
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
  int First() const { return m_fds.front(); }

  // The door a connection from the address waits at, once its handshake is through; -1 for none.
  int DoorOf(DWORD ipv4) const {
    const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in from = Address(ipv4, 0), to = Address(htonl(INADDR_LOOPBACK), m_port);
    int door = -1;
    if (bind(peer, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
        connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      // The connect returns once the handshake is through, and the connection is queued by then.
      for (int i = 0; i < kDoorCount && door < 0; ++i) {
        const int accepted = accept4(m_fds[i], nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
          door = i;
          close(accepted);
        }
      }
    }
    close(peer);
    return door;
  }

 private:
  std::vector<int> m_fds;
  WORD m_port = 0;
};

// The known addresses wait at the first door at all times, unless they are the crowd's; a crowd's
// connections wait at the doors after the second, spread over them; every other address waits at
// the second while there is a crowd, and with the crowd's while there is none.
TEST(CrowdDoorsTest, EachAddressWaitsAtTheDoorsOfItsKind) {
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
  for (const Case& c : cases) {
    ASSERT_TRUE(CrowdDoors::Apply(doors.First(), c.crowd, c.known, kDoorCount));
    std::set<int> used;
    for (int i = 0; i < 24; ++i) used.insert(doors.DoorOf(c.from));
    SCOPED_TRACE(testing::Message() << c.crowd.size() << " in the crowd, " << c.known.size() << " known, from "
                                    << std::hex << c.from);
    EXPECT_FALSE(used.contains(-1));
    switch (c.at) {
      case At::Known:
        EXPECT_EQ(used, std::set<int>{CrowdDoors::kKnownDoor});
        break;
      case At::Others:
        EXPECT_EQ(used, std::set<int>{CrowdDoors::kOthersDoor});
        break;
      case At::Crowd:
        EXPECT_GE(*used.begin(), CrowdDoors::kFirstCrowdDoor);
        EXPECT_GT(used.size(), 1u);  // spread by port, even for one address
        break;
    }
  }
}

// An address joins at its first refusal and is forgotten a while after its last; the crowd stays
// within what the program holds.
TEST(CrowdDoorsTest, AnAddressStaysInTheCrowdAWhileAfterItsLastRefusal) {
  CrowdDoors crowd;
  EXPECT_TRUE(crowd.Empty());
  EXPECT_TRUE(crowd.Refused(kCrowdIp, kFirstRefusal));
  EXPECT_FALSE(crowd.Refused(kCrowdIp, kFirstRefusal + std::chrono::seconds(30)));
  EXPECT_TRUE(crowd.Refused(kOtherCrowdIp, kFirstRefusal));
  EXPECT_EQ(crowd.Crowd(), (std::vector<DWORD>{kCrowdIp, kOtherCrowdIp}));

  EXPECT_TRUE(crowd.Forget(kFirstRefusal + CrowdDoors::kRemembered));
  EXPECT_EQ(crowd.Crowd(), std::vector<DWORD>{kCrowdIp});  // refused again meanwhile
  EXPECT_FALSE(crowd.Forget(kFirstRefusal + CrowdDoors::kRemembered + std::chrono::seconds(29)));
  EXPECT_TRUE(crowd.Forget(kFirstRefusal + CrowdDoors::kRemembered + std::chrono::seconds(30)));
  EXPECT_TRUE(crowd.Empty());

  for (DWORD i = 0; i < CrowdDoors::kMostAddresses; ++i) EXPECT_TRUE(crowd.Refused(i + 1, kFirstRefusal));
  EXPECT_FALSE(crowd.Refused(kSeatIp, kFirstRefusal));
  std::vector<DWORD> known(CrowdDoors::kMostKnown + 5);
  for (DWORD i = 0; i < known.size(); ++i) known[i] = 0x0100000A + (i << 24);  // 10.0.0.1 on
  EXPECT_TRUE(crowd.Know(known));
  EXPECT_EQ(crowd.Known().size(), CrowdDoors::kMostKnown);
  EXPECT_LE(CrowdDoors::Program(crowd.Crowd(), crowd.Known(), kDoorCount).size(), size_t{BPF_MAXINSNS});
}

// The known addresses are kept once each and in order, so that telling the same again changes
// nothing and renews no program.
TEST(CrowdDoorsTest, KnownAddressesChangeOnlyWhenTheyDo) {
  CrowdDoors doors;
  EXPECT_FALSE(doors.Know({}));
  EXPECT_TRUE(doors.Know({kSeatIp, kConsoleIp, kSeatIp}));
  EXPECT_EQ(doors.Known(), (std::vector<DWORD>{kSeatIp, kConsoleIp}));
  EXPECT_FALSE(doors.Know({kConsoleIp, kSeatIp}));
  EXPECT_TRUE(doors.Know({kConsoleIp}));
  EXPECT_EQ(doors.Known(), std::vector<DWORD>{kConsoleIp});
}

}  // namespace
