#include "background_closer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using merix_internal::BackgroundCloser;

// A pipe whose write end is handed over: the read end sees the pipe's end once that is closed.
struct Pipe {
  Pipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() { close(read); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool EndedWithin(int ms) const {
    pollfd end{read, POLLIN, 0};
    return poll(&end, 1, ms) == 1 && (end.revents & POLLHUP) != 0;
  }

  int read = -1, write = -1;
};

// Every descriptor handed over is closed: on the closer's thread while few wait, at once past its
// bound.
TEST(BackgroundCloserTest, ClosesEveryDescriptorHandedOver) {
  struct Case {
    size_t mostWaiting;
    int withinMs;
  };
  for (const Case c : {Case{64, 5000}, Case{0, 0}}) {
    SCOPED_TRACE(c.mostWaiting);
    BackgroundCloser closer(c.mostWaiting);
    std::vector<Pipe> pipes(16);
    for (const Pipe& pipe : pipes) {
      ASSERT_GE(pipe.write, 0);
      closer.Close(pipe.write);
    }
    for (const Pipe& pipe : pipes) EXPECT_TRUE(pipe.EndedWithin(c.withinMs));
  }
}

TEST(BackgroundCloserTest, WhatWaitsIsClosedBeforeItHasStopped) {
  std::vector<Pipe> pipes(256);
  {
    BackgroundCloser closer(pipes.size());
    for (const Pipe& pipe : pipes) closer.Close(pipe.write);
  }
  for (const Pipe& pipe : pipes) EXPECT_TRUE(pipe.EndedWithin(0));
}

// An eighth of the process's reserve, which is a sixteenth of its descriptors and 256 at least.
TEST(BackgroundCloserTest, FewWaitBesideWhatTheProcessKeepsInReserve) {
  struct Case {
    size_t limit, mostWaiting;
  };
  for (const Case c : {Case{1024, 32}, Case{20000, 156}, Case{size_t{1} << 20, 1024}})
    EXPECT_EQ(BackgroundCloser::MostWaitingFor(c.limit), c.mostWaiting) << c.limit;
}

}  // namespace
