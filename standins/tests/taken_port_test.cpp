// A stand-in of the café that cannot listen, another program holding its port, ends `make run`'s
// script at once: the script names the stand-in, ends with a failure and leaves no process and no
// port file behind, rather than running the hub without it. So does a port held by a socket that
// shares it, as the stand-ins of a `make run` for another program folder hold theirs.
#include "script_process.h"

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using script::ReadWhole;

struct TakenPort {
  const char* name;
  const char* key;   // the stand-in's port in the settings
  const char* said;  // the script's line
  bool sharing;      // the other program's socket lets others of this user share the port
};

void PrintTo(const TakenPort& taken, std::ostream* out) { *out << taken.name; }

class TakenPortTest : public testing::TestWithParam<TakenPort> {};

TEST_P(TakenPortTest, EndsTheScriptAtOnceNamingTheStandIn) {
  merix_testing::TempHome home;
  const std::vector<script::Port> ports = script::WriteSettingsOnFreePorts(home.path());
  const std::string key = GetParam().key;
  const auto taken = std::find_if(ports.begin(), ports.end(), [&](const script::Port& p) { return p.key == key; });
  ASSERT_NE(taken, ports.end());
  const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (GetParam().sharing) {
    ASSERT_EQ(setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on), 0);
  }
  const sockaddr_in at = loopback::Address(taken->address, taken->port);
  ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(other, 1), 0);

  const std::string output = (home / "run.out").string();
  const pid_t run =
      script::Start(std::string(TOLVANE_SOURCE_DIR) + "/tools/run-hub.sh", script::BuildFolder(), 0, output);
  const script::GroupEnd end(run);
  bool ended = false;
  int status = -1;
  EXPECT_TRUE(script::Within(std::chrono::seconds(30),
                             [&] {
                               ended = ended || waitpid(run, &status, WNOHANG) == run;
                               return ended && kill(-run, 0) != 0;  // no process of the script is left
                             }))
      << ReadWhole(output) << script::GroupReport(run);
  EXPECT_EQ(script::ExitCode(status), 1);
  EXPECT_NE(ReadWhole(output).find(GetParam().said), std::string::npos) << ReadWhole(output);
  for (const char* file : {"CafeDb.port", "Diskless.port", "VoiceSev.port", "CloudSev.port"})
    EXPECT_FALSE(std::filesystem::exists(home / file)) << file;
  close(other);
}

constexpr const char* kDatabaseSaid = "the cafe database stand-in did not start\n";
constexpr const char* kDisklessSaid = "the diskless-boot stand-in did not start\n";

INSTANTIATE_TEST_SUITE_P(StandIns, TakenPortTest,
                         testing::Values(TakenPort{"Database", "dbport", kDatabaseSaid, false},
                                         TakenPort{"Diskless", "disklessport", kDisklessSaid, false},
                                         TakenPort{"DatabaseShared", "dbport", kDatabaseSaid, true},
                                         TakenPort{"DisklessShared", "disklessport", kDisklessSaid, true}),
                         [](const testing::TestParamInfo<TakenPort>& info) { return std::string(info.param.name); });

}  // namespace
