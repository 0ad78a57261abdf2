#include <monitor/mini_dumper.h>

#include <merix/testing/temp_home.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Exported (the test links with -rdynamic) so that the backtrace can name it.
// The fault is raised, not made: a sanitizer would report a null write itself and end the process first.
extern "C" __attribute__((noinline)) void TolvaneCrashHere() {
  raise(SIGSEGV);
  __asm__ volatile("" ::: "memory");  // keeps this frame: no tail call to raise
}

TEST(MiniDumper, AFatalSignalLeavesAReportAndAFailingExitCode) {
  merix_testing::TempHome home;
  const std::string folder = home.path() + "/";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MiniDumper::Install(folder);
    TolvaneCrashHere();
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);

  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(home.path()))
    if (entry.path().extension() == ".dmp") reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  EXPECT_EQ(name.rfind("monitor_crash_test.", 0), 0u) << name;  // named after the program file
  std::ifstream file(reports[0]);
  const std::string report((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(report.find("signal: 11 (SEGV)"), std::string::npos) << report;
  EXPECT_NE(report.find("thread: "), std::string::npos);
  EXPECT_NE(report.find("TolvaneCrashHere"), std::string::npos) << report;
}

}  // namespace
