// The hub with the café's stand-ins and the voice end, started by their scripts as `make demo`
// starts them: one Ctrl-C (SIGINT to the whole process group, as a terminal sends it) ends every
// process and leaves none of their ports listening.
#include <merix/testing/temp_home.h>
#include <net/testing/sockets.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Within(std::chrono::seconds limit, const std::function<bool()>& check) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A script in the group (0: a group of its own), its output in a file; ends with the test.
pid_t StartScript(const std::string& script, const std::string& build, pid_t group, const std::string& output) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, group);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGINT, SIG_DFL);  // as in a terminal's foreground
    const std::string command = "exec " + script + " " + build + " > " + output + " 2>&1";
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  setpgid(pid, group);
  return pid;
}

bool Listens(const char* address, WORD port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = loopback::Address(address, port);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  close(fd);
  return connected;
}

TEST(StopOnInterrupt, TheHubTheCafesStandInsAndTheVoiceEndAllEndAndFreeTheirPorts) {
  merix_testing::TempHome home;
  const std::filesystem::path folder = home.path();
  struct Port {
    const char* key;
    WORD port;
    const char* address;  // where it listens; nothing for a datagram port
  };
  const Port ports[] = {
      {"voiceport", loopback::FreePort(), "127.0.0.1"},
      {"cloudport", loopback::FreePort(), "127.0.0.1"},
      {"dbport", loopback::FreePort(), "127.0.0.1"},
      {"disklessport", loopback::FreePort(), "127.0.0.1"},
      {"voiceendport", loopback::FreePort(), "127.0.0.3"},
      {"monitorport", loopback::FreePort(SOCK_DGRAM), nullptr},
      {"discoveryport", loopback::FreePort(SOCK_DGRAM), nullptr},
  };
  std::filesystem::create_directories(folder / "config");
  {
    std::ofstream settings(folder / "config/settings.ini");
    settings << "[config]\nserverip=127.0.0.1\nagentip=127.0.0.1\nvoiceendip=127.0.0.3\n";
    for (const Port& p : ports) settings << p.key << "=" << p.port << "\n";
  }
  const std::string tools = std::string(TOLVANE_SOURCE_DIR) + "/tools/";
  const std::string build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const pid_t hub = StartScript(tools + "run-hub.sh", build, 0, (folder / "hub.out").string());
  const pid_t voiceEnd = StartScript(tools + "run-voice-end.sh", build, hub, (folder / "voice_end.out").string());
  unsetenv("SDL_AUDIODRIVER");

  ASSERT_TRUE(Within(std::chrono::seconds(60),
                     [&] {
                       return ReadWhole(folder / "voice_end.out").find("registered with the voice service") !=
                                  std::string::npos &&
                              std::filesystem::exists(folder / "CloudSev.port");
                     }))
      << ReadWhole(folder / "hub.out") << ReadWhole(folder / "voice_end.out");
  for (const Port& p : ports)
    if (p.address) {
      EXPECT_TRUE(Listens(p.address, p.port)) << p.key;
    }

  kill(-hub, SIGINT);
  bool hubEnded = false, voiceEndEnded = false;
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] {
    hubEnded = hubEnded || waitpid(hub, nullptr, WNOHANG) == hub;
    voiceEndEnded = voiceEndEnded || waitpid(voiceEnd, nullptr, WNOHANG) == voiceEnd;
    return hubEnded && voiceEndEnded && kill(-hub, 0) != 0;  // no process left in the group
  })) << ReadWhole(folder / "hub.out");
  for (const Port& p : ports)
    if (p.address) {
      EXPECT_FALSE(Listens(p.address, p.port)) << p.key;
    }
  EXPECT_FALSE(std::filesystem::exists(folder / "CafeDb.port"));
  EXPECT_FALSE(std::filesystem::exists(folder / "voice-end"));
  kill(-hub, SIGKILL);  // whatever is left after a failure
}

}  // namespace
