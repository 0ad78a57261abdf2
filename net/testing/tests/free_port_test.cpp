// Two test processes that try the same ports in the same order are never handed the same one,
// although each closes its probe before a program of its own binds the port.
#include <net/testing/sockets.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(FreePort, IsNeverHandedToAnotherProcessWhileTheFirstLives) {
  for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
    loopback::FreePort(type);  // from here a forked child tries the same ports as this process, in order
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
      const WORD port = loopback::FreePort(type);
      char done;
      close(toChild[1]);
      const bool told = write(toParent[1], &port, sizeof port) == sizeof port;
      (void)!read(toChild[0], &done, 1);  // holds the port until the parent has taken its own
      _exit(told ? 0 : 1);
    }
    WORD childPort = 0;
    ASSERT_EQ(read(toParent[0], &childPort, sizeof childPort), static_cast<ssize_t>(sizeof childPort));
    const WORD parentPort = loopback::FreePort(type);
    close(toChild[1]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(parentPort, childPort) << type;
    for (const int fd : {toParent[0], toParent[1], toChild[0]}) close(fd);
  }
}

}  // namespace
