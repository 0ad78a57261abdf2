// The console's background threads end promptly even while the server does not answer.
#include <shell/console_context.h>
#include <shell/console_workers.h>

#include <merix/testing/temp_home.h>
#include <net/testing/black_hole_port.h>
#include <net/testing/run_within.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Two addresses for each of the two services: twelve seconds of connection attempts without the
// stop cutting them short.
TEST(ConsoleWorkers, StopEndsAConnectionAttemptUnderWay) {
  merix_testing::TempHome home;
  loopback::BlackHolePort hole;
  ConsoleContext context(ClockNowSeconds());
  context.serverIp = L"127.0.0.1|127.0.0.1";
  context.ports.voice = hole.Port();
  context.ports.cloud = hole.Port();
  ConsoleWorkers workers;
  ASSERT_TRUE(workers.Start(nullptr, context));
  ASSERT_TRUE(hole.WaitForAttempt());
  loopback::RunWithin(std::chrono::seconds(2), "the console's stop during a connection attempt",
                      [&] { workers.Stop(); });
}

}  // namespace
