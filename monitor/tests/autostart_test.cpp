/*
 * Checks the desktop autostart entry by writing it into a temporary configuration directory and
 * reading it back. The cases cover switching it on and off, telling this program's entry from
 * another's, and quoting an unusual path.
 */
#include <monitor/autostart.h>

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class AutoStartTest : public testing::Test {
 protected:
  // Points the entry at the temporary home, so a test run leaves the user's own autostart
  // directory alone.
  void SetUp() override { setenv("XDG_CONFIG_HOME", (home / "xdg").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  merix_testing::TempHome home;
};

TEST_F(AutoStartTest, TheEntryStartsThisProgramUntilItIsRemoved) {
  const std::wstring program = L"/opt/tolvane/tolvanemonitor";
  EXPECT_EQ(AutoStartEntryPath(), (home / "xdg" / "autostart" / "qdmonitor.desktop").string());
  EXPECT_FALSE(IsAutoStart(program));
  ASSERT_TRUE(SetAutoStart(true, program));
  EXPECT_TRUE(IsAutoStart(program));
  EXPECT_FALSE(IsAutoStart(L"/opt/other/tolvanemonitor"));  // another copy's entry is not ours
  ASSERT_TRUE(SetAutoStart(false, program));
  EXPECT_FALSE(std::filesystem::exists(AutoStartEntryPath()));
  EXPECT_TRUE(SetAutoStart(false, program));  // nothing to remove is no failure
}

TEST_F(AutoStartTest, AnEntryThatOnlySharesACharacterWithThePathIsNotOurs) {
  std::filesystem::create_directories(home / "xdg" / "autostart");
  // The program path begins with "/", so a check for a mere prefix or shared text would wrongly
  // match this entry.
  std::ofstream(AutoStartEntryPath()) << "[Desktop Entry]\nType=Application\nExec=/\n";
  EXPECT_FALSE(IsAutoStart(L"/opt/tolvane/tolvanemonitor"));
}

TEST_F(AutoStartTest, PathsWithQuotesAndBlanksAreQuotedForTheDesktop) {
  const std::wstring program = L"/home/a b/\"x\"/$tolvane";
  ASSERT_TRUE(SetAutoStart(true, program));
  std::ifstream entry(AutoStartEntryPath());
  std::string text((std::istreambuf_iterator<char>(entry)), {});
  // Quotes and the dollar sign each gain a backslash inside the quoted Exec value; the check after
  // it shows that the escaped form is still recognised.
  EXPECT_NE(text.find("Exec=\"/home/a b/\\\"x\\\"/\\$tolvane\"\n"), std::string::npos) << text;
  EXPECT_TRUE(IsAutoStart(program));
}

}  // namespace
