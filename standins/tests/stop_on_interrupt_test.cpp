// The hub with the café's stand-ins and the voice end, started by their scripts as `make demo`
// starts them: one Ctrl-C (SIGINT to the whole process group, as a terminal sends it) ends every
// process and leaves none of their ports listening, and the hub's script ends with 0. A run started
// again at once has its stand-ins listen, the connections of the last still closing on their ports.
#include "script_process.h"

#include <merix/testing/temp_home.h>
#include <net/testing/sockets.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using script::Listens;
using script::ReadWhole;
using script::Within;

TEST(StopOnInterrupt, TheHubTheCafesStandInsAndTheVoiceEndAllEndAndFreeTheirPorts) {
  merix_testing::TempHome home;
  const std::filesystem::path folder = home.path();
  const std::vector<script::Port> ports = script::WriteSettingsOnFreePorts(folder);
  const std::string tools = std::string(TOLVANE_SOURCE_DIR) + "/tools/";
  const std::string build = script::BuildFolder();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const pid_t hub = script::Start(tools + "run-hub.sh", build, 0, (folder / "hub.out").string());
  const script::GroupEnd end(hub);
  const pid_t voiceEnd = script::Start(tools + "run-voice-end.sh", build, hub, (folder / "voice_end.out").string());
  unsetenv("SDL_AUDIODRIVER");

  ASSERT_TRUE(Within(std::chrono::seconds(60),
                     [&] {
                       return ReadWhole(folder / "voice_end.out").find("registered with the voice service") !=
                                  std::string::npos &&
                              std::filesystem::exists(folder / "CloudSev.port");
                     }))
      << ReadWhole(folder / "hub.out") << ReadWhole(folder / "voice_end.out");
  for (const script::Port& p : ports)
    if (p.address) {
      EXPECT_TRUE(Listens(p.address, p.port)) << p.key;
    }

  kill(-hub, SIGINT);
  bool hubEnded = false, voiceEndEnded = false;
  int hubStatus = -1;
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] {
    hubEnded = hubEnded || waitpid(hub, &hubStatus, WNOHANG) == hub;
    voiceEndEnded = voiceEndEnded || waitpid(voiceEnd, nullptr, WNOHANG) == voiceEnd;
    return hubEnded && voiceEndEnded && kill(-hub, 0) != 0;  // no process left in the group
  })) << ReadWhole(folder / "hub.out");
  EXPECT_EQ(script::ExitCode(hubStatus), 0) << ReadWhole(folder / "hub.out");
  for (const script::Port& p : ports)
    if (p.address) {
      EXPECT_FALSE(Listens(p.address, p.port)) << p.key << " listened on by:\n" << script::Listeners(p.port);
    }
  for (const char* file : {"CafeDb.port", "Diskless.port", "VoiceSev.port", "CloudSev.port", "voice-end"})
    EXPECT_FALSE(std::filesystem::exists(folder / file)) << file;

  const pid_t again = script::Start(tools + "run-hub.sh", build, 0, (folder / "again.out").string());
  const script::GroupEnd endAgain(again);
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] {
    return std::filesystem::exists(folder / "CafeDb.port") && std::filesystem::exists(folder / "Diskless.port");
  })) << ReadWhole(folder / "again.out");
  kill(-again, SIGINT);
  int againStatus = -1;
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] { return waitpid(again, &againStatus, WNOHANG) == again; }))
      << ReadWhole(folder / "again.out");
  EXPECT_EQ(script::ExitCode(againStatus), 0) << ReadWhole(folder / "again.out");
}

}  // namespace
