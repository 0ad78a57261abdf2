#include "crowd_doors.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

using merix_internal::CrowdDoors;

namespace {

constexpr DWORD kCrowdIp = 0x0700007F, kOtherCrowdIp = 0x0900007F, kSeatIp = 0x0800007F;  // 127.0.0.7, .9, .8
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

// A crowd's connections wait at the doors after the first, spread over them; every other address
// waits at the first while there is a crowd, and at the others while there is none.
TEST(CrowdDoorsTest, TheCrowdWaitsAtTheLaterDoorsAndTheRestAtTheFirst) {
  struct Case {
    std::vector<DWORD> crowd;
    DWORD from;
    bool atFirstDoor;
  };
  const Case cases[] = {
      {{}, kSeatIp, false},
      {{}, kCrowdIp, false},
      {{kCrowdIp}, kCrowdIp, false},
      {{kCrowdIp}, kSeatIp, true},
      {{kCrowdIp, kOtherCrowdIp}, kOtherCrowdIp, false},
      {{kCrowdIp, kOtherCrowdIp}, kSeatIp, true},
  };
  Doors doors;
  for (const Case& c : cases) {
    ASSERT_TRUE(CrowdDoors::Apply(doors.First(), c.crowd, kDoorCount));
    std::set<int> used;
    for (int i = 0; i < 24; ++i) used.insert(doors.DoorOf(c.from));
    SCOPED_TRACE(testing::Message() << c.crowd.size() << " in the crowd, from " << std::hex << c.from);
    EXPECT_FALSE(used.contains(-1));
    if (c.atFirstDoor) {
      EXPECT_EQ(used, std::set<int>{0});
    } else {
      EXPECT_FALSE(used.contains(0));
      EXPECT_GT(used.size(), 1u);  // spread by port, even for one address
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
  EXPECT_LE(CrowdDoors::Program(crowd.Crowd(), kDoorCount).size(), size_t{BPF_MAXINSNS});
}

}  // namespace
