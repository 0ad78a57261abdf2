#include "hub_process.h"

#include <merix/host/service_host.h>
#include <merix/testing/temp_home.h>
#include <net/testing/log_file.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::wstring AsciiWide(const std::string& name) { return std::wstring(name.begin(), name.end()); }

class ServiceHost : public testing::Test {
 protected:
  std::vector<std::string> FakePlugin() { return {"-plugin", HubProcess::ProgramBesideTest("fake_service.so")}; }
  bool WaitForRecord() {
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(home / "run/fakesvc.service")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  merix_testing::TempHome home;
};

// A terminal's Ctrl-C or hang-up, a desktop's log-out: the host ends and leaves nothing behind.
// Port files a killed host left are gone once the next one runs.
TEST_F(ServiceHost, RunsUntilSignalledAndExitsWithZero) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    for (const char* file : {"VoiceSev.port", "CloudSev.port"}) std::ofstream(home / file) << 6999;
    HubProcess host(FakePlugin(), HubProcess::PortFiles::Leave);
    ASSERT_TRUE(WaitForRecord());
    EXPECT_FALSE(fs::exists(home / "VoiceSev.port"));
    EXPECT_FALSE(fs::exists(home / "CloudSev.port"));
    host.Signal(signal);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_FALSE(fs::exists(home / "run/fakesvc.service"));
  }
}

TEST_F(ServiceHost, RefusesUnknownArgumentsAndMissingPlugins) {
  HubProcess unknown({"-m", "10.0.0.1"});
  EXPECT_EQ(unknown.Wait(), 2);
  HubProcess missing({"-plugin", (home / "none.so").string()});
  EXPECT_EQ(missing.Wait(), 1);
}

// The hub's command line as a person types it: its exit code and all it printed.
struct Printed {
  int exitCode;
  std::string output;
};

Printed RunHub(const std::string& arguments) {
  const std::string command = HubProcess::ProgramBesideTest("sorvanehub") + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[256];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The request carries the address and the port in network order; the log shows what was given, and
// the hub's one line says what it recorded where.
TEST_F(ServiceHost, LogsAControlRequestAndSaysWhere) {
  struct Case {
    const char* arguments;
    const char* logged;
  };
  const std::string log = (home / "log/sorvanehub.log").string();
  for (const Case& c : {Case{"-m 127.0.0.1 6999 y", "control request -m: ip=127.0.0.1 port=6999 char=121"},
                        Case{"-u x", "control request -u: char=120"}}) {
    SCOPED_TRACE(c.arguments);
    const Printed printed = RunHub(c.arguments);
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.output, std::string(c.logged) + ": recorded in " + log + "\n");
    const std::string written = ReadLogFile(home, "sorvanehub");
    EXPECT_EQ(Occurrences(written, std::string(c.logged) + " ("), 1) << written;
  }
}

TEST_F(ServiceHost, AControlRequestThatCannotBeRecordedSaysWhy) {
  std::ofstream(home / "log") << "a file where the log folder would be";
  const Printed printed = RunHub("-u x");
  EXPECT_EQ(printed.exitCode, 1);
  EXPECT_EQ(printed.output, "control request -u: char=120: not recorded, " + (home / "log/sorvanehub.log").string() +
                                " cannot be written\n");
}

// A command line the hub does not take, a control request it cannot carry, or a question for its
// usage is answered on the terminal alone: the program folder's log, which a running hub beside it writes, is left
// alone.
TEST_F(ServiceHost, RefusesACommandLineWithoutWritingTheLog) {
  struct Case {
    const char* arguments;
    int exitCode;
    const char* printed;  // its beginning
  };
  for (const Case& c :
       {Case{"-m nothost 80 x", 1, "sorvanehub -m: the address \"nothost\" is not a dotted IPv4 address\n"},
        Case{"-m 1.2.3.4 99999 x", 1, "sorvanehub -m: the port \"99999\" is not a number from 1 to 65535\n"},
        Case{"-u", 2, "usage: sorvanehub"}, Case{"--help", 0, "usage: sorvanehub"}}) {
    SCOPED_TRACE(c.arguments);
    const Printed printed = RunHub(c.arguments);
    EXPECT_EQ(printed.exitCode, c.exitCode);
    EXPECT_TRUE(printed.output.starts_with(c.printed)) << printed.output;
    EXPECT_FALSE(fs::exists(home / "log/sorvanehub.log"));
  }
}

TEST_F(ServiceHost, StopsAServiceByNameButNeverTheCaller) {
  EXPECT_FALSE(AfxStopService(L"fakesvc"));
  HubProcess host(FakePlugin());
  ASSERT_TRUE(WaitForRecord());
  EXPECT_TRUE(AfxStartService(L"fakesvc"));  // already running: nothing new starts
  EXPECT_TRUE(AfxStopService(L"fakesvc"));
  EXPECT_EQ(host.Wait(), 0);

  // A record naming ourselves is left alone.
  fs::create_directories(home / "run");
  std::ofstream(home / "run/self.service") << getpid() << "\n/x\nGlobal\\{self}\n";
  EXPECT_FALSE(AfxStopService(L"self"));
}

TEST_F(ServiceHost, StartsTheRecordedProgram) {
  const fs::path marker = home / "started";
  const fs::path program = home / "starter.sh";
  std::ofstream(program) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(home / "run");
  std::ofstream(home / "run/starter.service") << "999999\n" << program.string() << "\nGlobal\\{starter}\n";
  ASSERT_TRUE(AfxStartService(L"starter"));
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(ServiceHost, EndsTheProcessesOfAnImage) {
  const std::string image = "tolvane-image-" + std::to_string(getpid());
  const fs::path copy = home / image;
  fs::copy_file("/bin/sleep", copy);
  const std::string path = copy.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
  pid_t child = 0;
  // posix_spawn returns once the child runs the image, so its /proc entry names it already.
  ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);

  EXPECT_EQ(AfxEndImageProcesses(AsciiWide(image + ".EXE").c_str()), 1);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
