// A run script whose program is missing from the build (its build skipped, as here, or failed) ends
// at once with one line naming the command that builds it, before it starts or makes anything.
#include "script_process.h"

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Missing {
  const char* name;
  const char* script;
  const char* program;  // the first it needs
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Missing& missing, std::ostream* out) { *out << missing.name; }

class MissingProgramTest : public testing::TestWithParam<Missing> {};

TEST_P(MissingProgramTest, NamesTheCommandThatBuildsIt) {
  merix_testing::TempHome home;
  const std::string build = (home / "empty-build").string();
  // The bin folder exists but stays empty, so what the script misses is the program and not its
  // folder.
  fs::create_directories(fs::path(build) / "bin");
  const fs::path output = home / "script.out";
  // Group 0 gives the script a group of its own, with its process id as the group id, so the kill
  // at the test's end cannot reach the test itself.
  const pid_t run =
      script::Start(std::string(TOLVANE_SOURCE_DIR) + "/tools/" + GetParam().script, build, 0, output.string());
  const script::GroupEnd end(run);
  int status = -1;
  // The wait must succeed before the status means anything; on a timeout the test returns here and
  // the group is still killed.
  ASSERT_TRUE(script::Within(std::chrono::seconds(30), [&] { return waitpid(run, &status, WNOHANG) == run; }))
      << script::ReadWhole(output);
  // A script the shell could not run would give 126 or 127 instead.
  EXPECT_EQ(script::ExitCode(status), 1);
  const std::string program = GetParam().program;
  // The whole output is compared, stdout and stderr together, so one extra line fails the test.
  EXPECT_EQ(script::ReadWhole(output), build + "/bin/" + program + " is not built: cmake --build " + build +
                                           " --target " + program + " builds it\n");
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, MissingProgramTest,
                         testing::Values(Missing{"Hub", "run-hub.sh", "tolvane_cafe_db"},
                                         Missing{"Demo", "run-demo.sh", "tolvane_cafe_db"},
                                         Missing{"Console", "run-console.sh", "tolvanemonitor"},
                                         Missing{"Seat", "run-seat.sh", "tolvaneclient"},
                                         Missing{"VoiceEnd", "run-voice-end.sh", "tolvane_voice_end"},
                                         Missing{"Config", "run-config.sh", "tolvaneconfig"}),
                         [](const testing::TestParamInfo<Missing>& info) { return std::string(info.param.name); });

}  // namespace
