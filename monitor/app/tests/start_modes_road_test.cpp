// The console's two start modes, as real processes on the headless display: without an argument
// one console at a time; with the update option ("t", "-t", "/T") its own log and no guard, so it
// runs beside a normal console; any other argument is refused with its log line.
#include "console_road.h"

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class StartModes : public testing::Test {
 protected:
  void SetUp() override {
    program = HubProcess::ProgramBesideTest("") + "tolvanemonitor";
    std::filesystem::copy(HubProcess::ProgramBesideTest("") + "skin", home / "skin",
                          std::filesystem::copy_options::recursive);
    // Named mutexes and mappings live in the runtime folder: this test's own.
    std::filesystem::create_directories(home / "run");
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("TOLVANE_DISPLAY", "headless", 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TOLVANE_DISPLAY");
  }

  std::string Log(const std::string& name) const { return ReadFile(home.path() + "/log/" + name + ".log"); }
  static int Count(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  // True once the child ended, within 20 s.
  static bool Ends(const Child& child) {
    return Eventually([&] { return waitpid(child.Pid(), nullptr, WNOHANG) == child.Pid(); });
  }

  merix_testing::TempHome home;
  std::string program;
};

constexpr char kRefused[] = "CtolvanemonitorApp::InitInstance->MatchOption faild.";
constexpr char kStarted[] = "tolvanemonitor: started";

TEST_F(StartModes, AnArgumentOtherThanTheOptionIsRefusedInTheUpdateLog) {
  const char* arguments[] = {"-x", "--t", "tt", "-t ", "/-t"};
  int refused = 0;
  for (const char* argument : arguments) {
    SCOPED_TRACE(argument);
    Child console(program, {argument});
    ASSERT_TRUE(Ends(console));
    EXPECT_EQ(Count(Log("tolvanemonitor_update"), kRefused), ++refused);
    EXPECT_EQ(Count(Log("tolvanemonitor_update"), kStarted), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(home / "log/tolvanemonitor.log")) << "the normal log stays untouched";
}

TEST_F(StartModes, TheUpdateModeRunsBesideANormalConsole) {
  Child first(program, {});
  ASSERT_TRUE(Eventually([&] { return Count(Log("tolvanemonitor"), kStarted) == 1; })) << Log("tolvanemonitor");
  Child second(program, {});
  ASSERT_TRUE(Ends(second)) << "a second normal console ends";
  EXPECT_NE(Log("tolvanemonitor").find("another console runs"), std::string::npos) << Log("tolvanemonitor");
  for (const char* option : {"/T", "t"}) {
    SCOPED_TRACE(option);
    const int before = Count(Log("tolvanemonitor_update"), kStarted);
    Child update(program, {option});
    ASSERT_TRUE(Eventually([&] { return Count(Log("tolvanemonitor_update"), kStarted) == before + 1; }))
        << Log("tolvanemonitor_update");
    EXPECT_EQ(waitpid(update.Pid(), nullptr, WNOHANG), 0) << "it goes on to its logon";
  }
  EXPECT_EQ(Count(Log("tolvanemonitor"), kStarted), 1) << "each mode writes its own log";
  EXPECT_EQ(Count(Log("tolvanemonitor_update"), kRefused), 0);
}

// A desktop's log-out before anyone logged on (a console started with the session): the logon
// dialog closes, the console ends with 0 and its log says so.
TEST_F(StartModes, AStopSignalAtTheLogonEndsTheConsole) {
  int round = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Child console(program, {});
    ASSERT_TRUE(Eventually([&] { return Count(Log("tolvanemonitor"), kStarted) == round + 1; }))
        << Log("tolvanemonitor");
    console.Signal(signal);
    EXPECT_EQ(console.Exit(20), 0);
    EXPECT_EQ(Count(Log("tolvanemonitor"), "tolvanemonitor: stopped.\n"), ++round) << Log("tolvanemonitor");
  }
}

}  // namespace
