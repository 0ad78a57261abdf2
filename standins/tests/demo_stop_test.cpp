// `make demo`'s script on a private display, stopped each way a stop comes: a terminal's Ctrl-C
// to the whole job, or, started in the background (Ctrl-C ignored, as a shell starts a job with
// `&`), SIGTERM or SIGHUP to the script alone (as tools/foreground-job.sh passes make's on). Every
// program ends as through its own exit, no port of theirs stays open and the script ends with 0.
// Started without a log-in's runtime folder, as here, the programs keep their runtime objects in
// the program folder's run/, not in /tmp.
#include "script_process.h"

#include <merix/testing/temp_home.h>
#include <merix/testing/x_server.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using script::ReadWhole;
using script::Within;

struct DemoStop {
  const char* name;
  int signal;
  script::Interrupt interrupt;
  bool wholeGroup;  // as a terminal sends it; else to the script alone
};

void PrintTo(const DemoStop& stop, std::ostream* out) { *out << stop.name; }

class DemoStopTest : public testing::TestWithParam<DemoStop> {
 protected:
  void TearDown() override {
    for (const char* name : {"DISPLAY", "TOLVANE_DISPLAY", "XDG_RUNTIME_DIR", "SDL_AUDIODRIVER"}) unsetenv(name);
  }

  merix_testing::TempHome temp;
  const fs::path home = temp / "run";  // the seats' folders stand beside it
};

TEST_P(DemoStopTest, EveryProgramEndsAndTheScriptEndsWithZero) {
  merix_testing::XServer display;
  ASSERT_TRUE(display.Start());
  const std::vector<script::Port> ports = script::WriteSettingsOnFreePorts(home);
  const WORD voicePort = ports.front().port;
  std::vector<fs::path> seatLogs;
  for (const char* seat : {"127.0.0.4", "127.0.0.5"}) {
    const fs::path folder = temp / (std::string("run-seat-") + seat);
    fs::create_directories(folder / "config");
    std::ofstream(folder / "config/settings.ini")
        << "[config]\nserverip=127.0.0.1\nlocalip=" << seat << "\nvoiceport=" << voicePort << "\n";
    seatLogs.push_back(folder / "log/tolvanevoiceclient.log");
  }
  setenv("TOLVANE_HOME", home.c_str(), 1);
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("TOLVANE_DISPLAY", "gtk", 1);
  unsetenv("XDG_RUNTIME_DIR");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path output = temp / "demo.out";
  const pid_t demo = script::Start(std::string(TOLVANE_SOURCE_DIR) + "/tools/run-demo.sh", script::BuildFolder(), 0,
                                   output.string(), GetParam().interrupt);
  const script::GroupEnd end(demo);
  const fs::path consoleLog = home / "log/tolvanemonitor.log";
  ASSERT_TRUE(Within(std::chrono::seconds(90), [&] {
    bool all = ReadWhole(output).find("registered with the voice service") != std::string::npos &&
               ReadWhole(consoleLog).find("tolvanemonitor: started") != std::string::npos;
    for (const fs::path& log : seatLogs)
      all = all && ReadWhole(log).find("tolvaneclient: started") != std::string::npos;
    return all;
  })) << ReadWhole(output);
  // The console's single-instance objects, which it makes at its start.
  const auto runtimeObjects = [&] {
    std::string names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home / "run", ec))
      if (entry.path().filename().string().starts_with("tolvane-")) names += entry.path().filename().string() + " ";
    return names;
  };
  EXPECT_NE(runtimeObjects(), "");
  struct stat folder {};
  ASSERT_EQ(stat((home / "run").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  kill(GetParam().wholeGroup ? -demo : demo, GetParam().signal);
  bool ended = false;
  int status = -1;
  EXPECT_TRUE(Within(std::chrono::seconds(60),
                     [&] {
                       ended = ended || waitpid(demo, &status, WNOHANG) == demo;
                       return ended && kill(-demo, 0) != 0;  // no process of the demo is left
                     }))
      << ReadWhole(output) << script::GroupReport(demo);
  EXPECT_EQ(script::ExitCode(status), 0) << ReadWhole(output);
  EXPECT_NE(ReadWhole(consoleLog).find("tolvanemonitor: stopped.\n"), std::string::npos) << ReadWhole(consoleLog);
  for (const fs::path& log : seatLogs)
    EXPECT_NE(ReadWhole(log).find("tolvaneclient: stopped.\n"), std::string::npos) << log << "\n" << ReadWhole(log);
  EXPECT_NE(ReadWhole(home / "log/tolvanesev.log").find("tolvanesev: stoped.\n"), std::string::npos);
  // Every port was reserved for this test alone: one still open is a program of the demo's that
  // left its group, unless the report names another.
  for (const script::Port& p : ports)
    if (p.address) {
      EXPECT_FALSE(script::Listens(p.address, p.port)) << p.key << " listened on by:\n" << script::Listeners(p.port);
    }
  for (const char* file : {"CafeDb.port", "Diskless.port", "VoiceSev.port", "CloudSev.port"})
    EXPECT_FALSE(fs::exists(home / file)) << file;
}

INSTANTIATE_TEST_SUITE_P(Stops, DemoStopTest,
                         testing::Values(DemoStop{"CtrlC", SIGINT, script::Interrupt::Taken, true},
                                         DemoStop{"TermInTheBackground", SIGTERM, script::Interrupt::Ignored, false},
                                         DemoStop{"HangUpInTheBackground", SIGHUP, script::Interrupt::Ignored, false}),
                         [](const testing::TestParamInfo<DemoStop>& info) { return std::string(info.param.name); });

}  // namespace
