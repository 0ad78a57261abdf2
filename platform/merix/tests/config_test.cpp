/*
 * Stores settings by section and key and reads them back as text or integers, with a default for
 * what is absent. Each test first makes a TempHome, under which the settings file lies, so values
 * from one test don't reach the next. The later tests share that one file between processes and
 * threads.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <merix/config.h>
#include <merix/testing/temp_home.h>

namespace {

// The default "none" makes a missing value distinct from an empty one. The text becomes a
// std::wstring before the local buffer goes away.
std::wstring Get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"none") {
  wchar_t out[260];
  return AfxGetConfigString(section, key, out, 260, def);
}

TEST(Config, MissingValuesGiveTheDefault) {
  merix_testing::TempHome home;
  EXPECT_EQ(Get(L"config", L"serverip", L"127.0.0.1"), L"127.0.0.1");
  EXPECT_EQ(AfxGetConfigInt(L"config", L"evasiontimeout", 120), 120);
}

TEST(Config, StoredValuesAreReadBackAndKeepEveryCharacter) {
  merix_testing::TempHome home;
  ASSERT_TRUE(AfxSetConfigString(L"config", L"serverip", L"192.168.1.2|10.0.0.5"));
  // Outer spaces, a backslash, an equals sign and a newline all have a meaning or get lost in a
  // plain key=value line, so they must be stored in a form that reads back unchanged.
  ASSERT_TRUE(AfxSetConfigString(L"system", L"name", L" 服务台 \\ a=b\nline2 "));
  ASSERT_TRUE(AfxSetConfigString(L"config", L"serverip", L"10.0.0.9"));
  EXPECT_EQ(Get(L"config", L"serverip"), L"10.0.0.9");
  EXPECT_EQ(Get(L"system", L"name"), L" 服务台 \\ a=b\nline2 ");
  EXPECT_EQ(Get(L"system", L"serverip"), L"none");  // sections are separate
}

TEST(Config, ReadsCutLongValuesToTheBuffer) {
  merix_testing::TempHome home;
  AfxSetConfigString(L"config", L"pwd", L"abcdef");
  wchar_t out[4];
  // Four characters hold three of the text and the terminator.
  EXPECT_EQ(std::wstring(AfxGetConfigString(L"config", L"pwd", out, 4, L"")), L"abc");
}

TEST(Config, IntegersTakeTheLeadingNumber) {
  merix_testing::TempHome home;
  const struct {
    const wchar_t* stored;
    // With no number at the start, as in "abc" or an empty value, the result is the default 77 and
    // not 0.
    int expected;
  } cases[] = {{L"300", 300}, {L"-5", -5}, {L"12abc", 12}, {L"abc", 77}, {L"", 77}};
  for (const auto& c : cases) {
    AfxSetConfigString(L"config", L"debug", c.stored);
    EXPECT_EQ(AfxGetConfigInt(L"config", L"debug", 77), c.expected) << c.stored;
  }
}

TEST(Config, IsOneHumanReadableFile) {
  merix_testing::TempHome home;
  AfxSetConfigString(L"config", L"serverip", L"10.0.0.1");
  std::ifstream in(home / "config/settings.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[config]\nserverip=10.0.0.1\n\n");
}

TEST(Config, SeesWhatAnotherProgramWrote) {
  merix_testing::TempHome home;
  // Reading before the child writes matters: a value kept in memory from this read would make the
  // last check fail.
  EXPECT_EQ(Get(L"config", L"language"), L"none");
  const pid_t child = fork();
  // _exit ends the child without running the rest of the tests or the parent's exit handlers; its
  // code carries the result of the write.
  if (child == 0) _exit(AfxSetConfigString(L"config", L"language", L"trk") ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Get(L"config", L"language"), L"trk");
}

TEST(Config, ConcurrentWritersLoseNothing) {
  merix_testing::TempHome home;
  std::vector<pid_t> children;
  for (int p = 0; p < 3; ++p) {
    // The processes are forked before any of the test's threads start, because a fork copies only
    // the calling thread and could leave locks held by others locked for good in the child.
    const pid_t child = fork();
    if (child == 0) {
      for (int i = 0; i < 20; ++i)
        AfxSetConfigString(L"p", (std::to_wstring(p) + L"_" + std::to_wstring(i)).c_str(), L"v");
      _exit(0);
    }
    children.push_back(child);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 20; ++i)
        AfxSetConfigString(L"t", (std::to_wstring(t) + L"_" + std::to_wstring(i)).c_str(), L"v");
    });
  for (auto& t : threads) t.join();
  for (pid_t c : children) waitpid(c, nullptr, 0);
  // Three processes and three threads wrote 20 keys each, 120 in all. A writer that saved the file
  // from a stale copy would drop another's keys.
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < 20; ++i) {
      const std::wstring key = std::to_wstring(n) + L"_" + std::to_wstring(i);
      EXPECT_EQ(Get(L"p", key.c_str()), L"v") << "process key " << n << "_" << i;
      EXPECT_EQ(Get(L"t", key.c_str()), L"v") << "thread key " << n << "_" << i;
    }
}

}  // namespace
