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

// The request carries the address and the port in network order; the log shows what was given.
TEST_F(ServiceHost, LogsAControlRequestWithTheNumbersGiven) {
  HubProcess control({"-m", "127.0.0.1", "6999", "y"});
  EXPECT_EQ(control.Wait(), 0);
  const std::string log = ReadLogFile(home, "sorvanehub");
  EXPECT_EQ(Occurrences(log, "control request -m: ip=127.0.0.1 port=6999 char=121 "), 1) << log;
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
