// How the services come up: settings before the port, again after a failed start, and on which
// addresses they listen.
#include "voice_sev_fixture.h"

#include <net/protocol/voice_commands.h>
#include <server/plugin/main_mgrs.h>

#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Asks as a seat the moment its port opens, as a seat waiting for the server would.
class AskingAtOnce : public merix::CVoiceSev {
 public:
  AskingAtOnce(FakeModule& module, merix::ConsoleSessions& consoles) : CVoiceSev(consoles), m_module(module) {}
  void OnStarted() override {
    loopback::Bytes request = loopback::Request(CMD_QUERY_CLIENTSET);
    loopback::Bytes reply(PACKAGE_BUFFER_SIZE);
    OnReceive(&m_module, kSeat, request.data(), reply.data());
    reply.resize(PackageLength(reply.data()));
    firstAnswer = loopback::NarrowAt(reply, 40);
  }
  std::string firstAnswer;

 private:
  FakeModule& m_module;
};

// A listener holding a loopback port.
class PortHolder {
 public:
  explicit PortHolder(const char* address, WORD port = 0) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in at = loopback::Address(address, port);
    socklen_t size = sizeof at;
    m_held = bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(m_fd, 1) == 0 &&
             getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &size) == 0;
    m_port = ntohs(at.sin_port);
  }
  ~PortHolder() { close(m_fd); }
  bool held() const { return m_held; }
  WORD port() const { return m_port; }

 private:
  int m_fd;
  bool m_held = false;
  WORD m_port = 0;
};

TEST_F(VoiceSevTest, TheFirstSeatToAskGetsTheStoredSettings) {
  sev.reset();
  AskingAtOnce early(module, consoles);
  ASSERT_TRUE(early.StartManager(L"127.0.0.1"));
  EXPECT_EQ(early.firstAnswer, "{\"arrowtalk\":true,\"timeinterval\":30}\n");
  early.StopManager();
}

TEST_F(VoiceSevTest, ADamagedVoiceDbIsSetAsideAndTheServiceStartsWithTheDefaults) {
  sev.reset();
  std::filesystem::remove(home / "config/voice.db");
  std::ofstream(home / "config/voice.db", std::ios::binary) << std::string(2048, 'x');
  AskingAtOnce fresh(module, consoles);
  ASSERT_TRUE(fresh.StartManager(L"127.0.0.1"));
  EXPECT_EQ(fresh.firstAnswer, "{\"arrowtalk\":true,\"timeinterval\":30}\n");
  fresh.StopManager();
  EXPECT_EQ(Occurrences(Log(), "voice.db is damaged (file is not a database); kept as voice.db.damaged-"), 1) << Log();
}

TEST_F(VoiceSevTest, AServiceWhosePortIsTakenStartsAtALaterTick) {
  // A reserved port from below the ephemeral range: once the holder lets go, no other socket
  // takes it before the service does.
  auto blocker = std::make_unique<PortHolder>("127.0.0.1", loopback::FreePort());
  ASSERT_TRUE(blocker->held());
  const WORD port = blocker->port();
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(port).c_str());
  merix::MainMgrs manager(nullptr);
  manager.StartVoiceSev();
  EXPECT_NE(Log().find("VoiceSev start error..."), std::string::npos);

  blocker.reset();
  manager.StartVoiceSev();
  EXPECT_NE(Log().find("VoiceSev is started..."), std::string::npos);
  loopback::TcpPeer seat("127.0.0.4", port);
  EXPECT_TRUE(seat.connected());
  manager.StopServices();
}

TEST_F(VoiceSevTest, ALoopbackServerAddressKeepsTheServiceOnLoopback) {
  const struct {
    const wchar_t* serverAddress;
    bool otherLoopbackAddressFree;  // only 127.0.0.1 is listened on
  } cases[] = {{L"127.0.0.1", true}, {L"127.0.0.21", true}, {L"192.0.2.7", false}};
  // A port from below the ephemeral range, so that the same port is free on 127.0.0.2 unless the
  // service holds it (a kernel-chosen one can meanwhile serve another socket there).
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(loopback::FreePort()).c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.serverAddress)));
    sev.reset();
    sev = std::make_unique<merix::CVoiceSev>(consoles);
    ASSERT_TRUE(sev->StartManager(c.serverAddress));
    PortHolder beside("127.0.0.2", sev->ListenPort());
    EXPECT_EQ(beside.held(), c.otherLoopbackAddressFree);
  }
}

}  // namespace
