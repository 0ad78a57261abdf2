// `make demo` without an X display would start every program windowless and show nothing: its
// script says so and how to run it without windows, and ends with 1 before it makes or starts
// anything. Asked for no windows (TOLVANE_DISPLAY=headless), it goes on to start the programs.
#include "script_process.h"

#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

class DemoDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* display = std::getenv("DISPLAY")) m_display = display;
    unsetenv("DISPLAY");
    unsetenv("TOLVANE_DISPLAY");
    setenv("TOLVANE_HOME", home.c_str(), 1);  // the folder the script would make
  }
  void TearDown() override {
    if (!m_display.empty()) setenv("DISPLAY", m_display.c_str(), 1);
    unsetenv("TOLVANE_DISPLAY");
  }

  // The demo's script with a build that holds no program; its exit code and all it printed.
  std::pair<int, std::string> RunDemo() {
    fs::create_directories(build / "bin");
    const fs::path output = temp / "demo.out";
    const pid_t demo =
        script::Start(std::string(TOLVANE_SOURCE_DIR) + "/tools/run-demo.sh", build.string(), 0, output.string());
    const script::GroupEnd end(demo);
    int status = -1;
    EXPECT_TRUE(script::Within(std::chrono::seconds(30), [&] { return waitpid(demo, &status, WNOHANG) == demo; }));
    return {script::ExitCode(status), script::ReadWhole(output)};
  }

  merix_testing::TempHome temp;
  const fs::path home = temp / "run";
  const fs::path build = temp / "empty-build";

 private:
  std::string m_display;
};

TEST_F(DemoDisplayTest, WithoutADisplaySaysSoAndStartsNothing) {
  const auto [exitCode, printed] = RunDemo();
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(
      printed,
      "make demo needs an X display, and DISPLAY is not set: run it on a desktop, or TOLVANE_DISPLAY=headless make "
      "demo runs it without windows\n");
  EXPECT_FALSE(fs::exists(home));
}

TEST_F(DemoDisplayTest, AskedForNoWindowsGoesOn) {
  setenv("TOLVANE_DISPLAY", "headless", 1);
  const auto [exitCode, printed] = RunDemo();
  // Here it goes on as far as the build's first missing program.
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(printed.find("/bin/tolvane_cafe_db is not built"), std::string::npos) << printed;
}

}  // namespace
