/*
 * Checks QuillLog through the files it leaves on disk: how a log path becomes a base path, how the
 * date completes the file name, and what a written line looks like. Each test works in a temporary
 * folder that is removed afterwards. The expected file name is the base path, today's local date
 * and ".log".
 */
#include "../common/quill_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Ten characters such as 2024-01-31 and the terminating zero fit the 16 bytes.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class QuillLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("quill_log_" + std::to_string(getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  fs::path m_folder;
};

// The dot is searched in the whole path, not just in the file name. "/a.b/log/Vocane" is therefore
// cut to "/a", while the folder "a.b/log" is still created. The "/nodot" case relies on the
// temporary folder's own path having no dot.
TEST_F(QuillLogTest, BasePathComesFromTheLastSeparatorAndTheLastDot) {
  struct Case {
    std::string path;
    std::string base;    // expected, relative to the test folder; "-" for unchanged
    std::string folder;  // created below the test folder; empty for none
  };
  const Case cases[] = {
      {"/log/Vocane.log", "/log/Vocane", "log"},
      {"/deep/er/Wavelane.log", "/deep/er/Wavelane", "deep/er"},
      {"/a.b/log/Vocane", "/a", "a.b/log"},  // no extension: cut at the folder's dot
      {"/nodot/Vocane", "-", "nodot"},
  };
  for (const auto& c : cases) {
    QuillLog log;
    // Set a known base first, so that "unchanged" can be told from "empty": a path without a dot
    // must leave "old" in place.
    log.SetLogPath((m_folder / "old.log").string());
    log.SetLogPath(m_folder.string() + c.path);
    EXPECT_EQ(log.BasePath(), c.base == "-" ? (m_folder / "old").string() : m_folder.string() + c.base) << c.path;
    EXPECT_TRUE(fs::is_directory(m_folder / c.folder)) << c.path;
  }
  QuillLog plain;
  plain.SetLogPath("Vocane.log");  // no separator: nothing changes
  EXPECT_EQ(plain.BasePath(), "");
}

TEST_F(QuillLogTest, WritesOneMarkedLineWithTimeAndLevel) {
  QuillLog log;
  log.SetLogPath((m_folder / "log" / "Vocane.log").string());
  log.Log(4, "load %s fail", "libmsc_new.so");
  log.Info("second");
  const std::string text = ReadAll(m_folder / "log" / ("Vocane" + Today() + ".log"));
  // The match covers the whole text, so an extra line or a missing newline fails too. Level 4 and
  // Info must give the same prefix.
  EXPECT_TRUE(std::regex_match(text, std::regex("\\d\\d:\\d\\d:\\d\\d  \\[INFO\\] \\*{8}load libmsc_new.so fail\\*{6}\n"
                                                "\\d\\d:\\d\\d:\\d\\d  \\[INFO\\] \\*{8}second\\*{6}\n")))
      << text;
}

TEST_F(QuillLogTest, LevelPrefixes) {
  // Levels are single values, not combined flags: 3 is not read as 1 and 2 together but falls back
  // to "[LOG] ", as 0 does.
  const std::pair<int, const char*> cases[] = {{1, "[TRACE] "},  {2, "[DEBUG] "},  {4, "[INFO] "}, {8, "[WARNING] "},
                                               {16, "[ERROR] "}, {32, "[ALERT] "}, {3, "[LOG] "},  {0, "[LOG] "}};
  for (const auto& [level, prefix] : cases) EXPECT_STREQ(QuillLog::LevelPrefix(level), prefix) << level;
}

TEST_F(QuillLogTest, MessagesThatAreEmptyOrTooLongWriteNothing) {
  QuillLog log;
  log.SetLogPath((m_folder / "Vocane.log").string());
  const fs::path file = m_folder / ("Vocane" + Today() + ".log");
  log.Log(4, "%s", "");
  // The limit lies between the two lengths: 5120 characters write nothing, not even a file, and
  // 5119 are written uncut up to the closing stars.
  log.Log(4, "%s", std::string(5120, 'x').c_str());
  EXPECT_FALSE(fs::exists(file));
  log.Log(4, "%s", std::string(5119, 'y').c_str());
  EXPECT_NE(ReadAll(file).find(std::string(5119, 'y') + "******\n"), std::string::npos);
}

TEST_F(QuillLogTest, WithoutBasePathTheDateAloneNamesTheFileInTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(m_folder);
  QuillLog log;
  log.Log(3, "early");
  // The current folder belongs to the whole process. Go back before the check and before TearDown
  // removes the test folder.
  fs::current_path(before);
  EXPECT_NE(ReadAll(m_folder / (Today() + ".log")).find("[LOG] ********early******"), std::string::npos);
}

}  // namespace
