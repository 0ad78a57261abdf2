// The GTK display's start as a program meets it on a machine without a session bus (a kiosk seat,
// a service account, CI), in a process of its own.
#include <gtest/gtest.h>

#include <win/display.h>

#include <merix/testing/x_server.h>

#include <gdk/gdkx.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::atomic<int> g_endedChildren{0};

// An empty runtime folder, with no bus socket in it, made by the death test's child: the child of
// a "threadsafe" death test runs the test anew and leaves without the destructors of its frames.
std::string MakeRuntimeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-runtime-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

[[noreturn]] void ExitRemoving(const std::string& folder, int code) {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  std::_Exit(code);
}

// Starts the display and exits with the number of processes the start made and saw end.
[[noreturn]] void StartDisplayCountingChildren(const std::string& display) {
  const std::string runtimeFolder = MakeRuntimeFolder();
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("NO_AT_BRIDGE");
  setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
  setenv("DISPLAY", display.c_str(), 1);
  struct sigaction count {};
  count.sa_handler = [](int) { ++g_endedChildren; };
  sigaction(SIGCHLD, &count, nullptr);
  const bool started = win::UseDisplay(win::DisplayKind::Gtk);
  ExitRemoving(runtimeFolder, started ? g_endedChildren.load() : 100);
}

// A start that forks (to launch a bus for the accessibility bridge) can hang for good when the
// child, a copy of a threaded program, waits on a lock another thread held.
TEST(GtkDisplayStart, WithoutASessionBusMakesNoProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(access(merix_testing::XServer::kProgram, X_OK), 0) << merix_testing::XServer::kProgram;
  merix_testing::XServer server;
  ASSERT_TRUE(server.Start());
  EXPECT_EXIT(StartDisplayCountingChildren(server.Name()), testing::ExitedWithCode(0), "");
}

constexpr char kLaunchId[] = "launcher-42_TIME7";

// Prepares the display and reads the environment at once, then exits with 0 when GTK's variables
// were already set and the launcher's id already gone, and GDK got that id.
[[noreturn]] void PrepareAndReadTheEnvironment(const std::string& display) {
  const std::string runtimeFolder = MakeRuntimeFolder();
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "GDK_GL"}) unsetenv(name);
  setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("DESKTOP_STARTUP_ID", kLaunchId, 1);
  win::PrepareDisplay();
  const bool settled = std::getenv("GDK_GL") && std::getenv("NO_AT_BRIDGE") && !std::getenv("DESKTOP_STARTUP_ID");
  if (win::ActiveDisplay() != win::DisplayKind::Gtk) ExitRemoving(runtimeFolder, 100);
  const char* given = gdk_x11_display_get_startup_notification_id(gdk_display_get_default());
  ExitRemoving(runtimeFolder, !settled ? 1 : given && std::strcmp(given, kLaunchId) == 0 ? 0 : 2);
}

// The display starts on a thread of its own, beside the program's. Set there, a variable raced
// with the program's getenv calls: a seat that ended at once crashed in getenv.
TEST(GtkDisplayStart, TheEnvironmentIsSettledBeforeTheDisplaysThreadRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  merix_testing::XServer server;
  ASSERT_TRUE(server.Start());
  EXPECT_EXIT(PrepareAndReadTheEnvironment(server.Name()), testing::ExitedWithCode(0), "");
}

// Started without a locale, a program still speaks UTF-8 to X: its Chinese titles reach the
// window manager and the tools that look windows up by name.
[[noreturn]] void PrepareWithoutALocale(const std::string& display) {
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE"}) unsetenv(name);
  setenv("DISPLAY", display.c_str(), 1);
  win::PrepareDisplay();
  std::_Exit(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? 0 : 1);
}

TEST(GtkDisplayStart, WithoutALocaleTheProgramSpeaksUtf8) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  merix_testing::XServer server;
  ASSERT_TRUE(server.Start());
  EXPECT_EXIT(PrepareWithoutALocale(server.Name()), testing::ExitedWithCode(0), "");
}

}  // namespace
