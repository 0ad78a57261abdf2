// A second `make run` or `make demo` in the program folder of one that runs: its script says so in
// one line and ends with a failure before it touches anything, so the running set keeps its port
// files, its processes and its ports, and still stops with 0.
#include "script_process.h"

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using script::ReadWhole;
using script::Within;

const std::vector<std::string> kPortFiles = {"CafeDb.port", "Diskless.port", "VoiceSev.port", "CloudSev.port"};

// A file as the running set left it: a file written anew or removed differs.
struct FileState {
  ino_t inode = 0;
  timespec modified{};
  std::string text;

  static FileState Of(const fs::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim, ReadWhole(file)};
  }
  bool operator==(const FileState& other) const {
    return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && text == other.text;
  }
};

struct SecondStart {
  const char* name;
  const char* script;
};

void PrintTo(const SecondStart& second, std::ostream* out) { *out << second.name; }

class SecondStartTest : public testing::TestWithParam<SecondStart> {};

TEST_P(SecondStartTest, IsRefusedInOneLineAndLeavesTheRunningSetAlone) {
  merix_testing::TempHome home;
  const std::vector<script::Port> ports = script::WriteSettingsOnFreePorts(home.path());
  const std::string tools = std::string(TOLVANE_SOURCE_DIR) + "/tools/";
  const std::string build = script::BuildFolder();
  const pid_t first = script::Start(tools + "run-hub.sh", build, 0, (home / "first.out").string());
  const script::GroupEnd endFirst(first);
  std::vector<script::Port> listening;  // all but the voice end's, which runs apart
  for (const script::Port& p : ports)
    if (p.address && std::string(p.key) != "voiceendport") listening.push_back(p);
  ASSERT_TRUE(Within(std::chrono::seconds(60), [&] {
    for (const std::string& file : kPortFiles)
      if (!fs::exists(home / file)) return false;
    for (const script::Port& p : listening)
      if (!script::Listens(p.address, p.port)) return false;
    return true;
  })) << ReadWhole(home / "first.out");
  std::vector<FileState> portFiles;
  for (const std::string& file : kPortFiles) portFiles.push_back(FileState::Of(home / file));
  const std::set<pid_t> processes = script::GroupProcesses(first);

  const fs::path output = home / "second.out";
  const pid_t second = script::Start(tools + GetParam().script, build, 0, output.string());
  const script::GroupEnd endSecond(second);
  int status = -1;
  ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return waitpid(second, &status, WNOHANG) == second; }))
      << ReadWhole(output);
  EXPECT_NE(script::ExitCode(status), 0);
  EXPECT_EQ(ReadWhole(output), "make run or make demo already runs in " + home.path() + ": stop it first\n");
  EXPECT_NE(kill(-second, 0), 0) << script::GroupReport(second);  // nothing of it was started

  for (size_t i = 0; i < kPortFiles.size(); ++i)
    EXPECT_TRUE(FileState::Of(home / kPortFiles[i]) == portFiles[i]) << kPortFiles[i];
  EXPECT_EQ(script::GroupProcesses(first), processes);
  for (const script::Port& p : listening) EXPECT_TRUE(script::Listens(p.address, p.port)) << p.key;

  kill(-first, SIGINT);
  bool ended = false;
  status = -1;
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] {
    ended = ended || waitpid(first, &status, WNOHANG) == first;
    return ended && kill(-first, 0) != 0;
  })) << ReadWhole(home / "first.out");
  EXPECT_EQ(script::ExitCode(status), 0) << ReadWhole(home / "first.out");
}

INSTANTIATE_TEST_SUITE_P(Scripts, SecondStartTest,
                         testing::Values(SecondStart{"Run", "run-hub.sh"}, SecondStart{"Demo", "run-demo.sh"}),
                         [](const testing::TestParamInfo<SecondStart>& info) { return std::string(info.param.name); });

}  // namespace
