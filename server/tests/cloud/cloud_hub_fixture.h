// The cloud service as the café runs it: the real hub process with the plug-in, and on loopback
// addresses the outside parts: the remote database module (127.0.0.21) answering from a small
// SQLite file, a diskless-boot server (127.0.0.22), a billing agent and a screen-lock agent.
// The hub takes free ports for its services and tells them through its program folder; the
// fakes' ports reach it through its environment (the tests' override), so that runs of this test
// on one machine never meet. The clock of the hub is moved through the clock file.
#pragma once

#include <net/protocol/cloud_commands.h>
#include <server/dbmanager/db_manager.h>

#include <net/testing/log_file.h>
#include "hub_process.h"
#include "package_builder.h"
#include "fakes/fake_cafe_agents.h"
#include "fakes/fake_db_module.h"
#include "fakes/fake_diskless_server.h"

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <net/socket_ex.h>
#include <net/testing/sockets.h>
#include <net/testing/tcp_peer.h>
#include <win/clock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace merix;

const DWORD kEvader = Ipv4(192, 168, 7, 31);
const DWORD kWhite = Ipv4(192, 168, 7, 32);
const DWORD kLocked = Ipv4(127, 0, 7, 33);  // its lock agent's notices come from its own address

package View(std::vector<BYTE>& bytes) { return package(bytes.data(), static_cast<DWORD>(bytes.size())); }

// A UDP listener on every address at a free port: the discovery broadcast reaches it.
class DiscoveryListener {
 public:
  DiscoveryListener() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
  }
  WORD Port() const { return loopback::BoundPort(m_fd); }
  ~DiscoveryListener() { ::close(m_fd); }
  std::string Receive(int milliseconds) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return {};
    char buffer[256];
    ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

 private:
  int m_fd = -1;
};

class CloudEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    clockFile = home.path() + "/clock";
    setenv("TOLVANE_CLOCK_FILE", clockFile.c_str(), 1);
    setenv("TOLVANE_CLOUD_WAKE_MS", "100", 1);  // the service's work follows the moved clock at once
    MoveClock(0);
    AfxSetConfigString(L"config", L"cloudport", L"0");
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(discovery.Port()).c_str(), 1);
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.21");
    AfxSetConfigString(L"config", L"voiceport", L"0");
    AfxSetConfigString(L"config", L"evasiontimeout", L"120");

    cafe.AddSeat(L"PC-01", kEvader, L"00-1A-2B-3C-4D-01");
    cafe.AddSeat(L"PC-02", kWhite, L"00-1A-2B-3C-4D-02");
    cafe.AddSeat(L"PC-03", kLocked, L"00-1A-2B-3C-4D-03");
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 22));
    const wchar_t password[] = L"front-desk";
    passwordNumber = AfxPasswordNumber(0, password, 2 * 10);
    cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(passwordNumber)));
    diskless.SetOnline({kEvader, kWhite, kLocked});
    ASSERT_TRUE(module.Start());
    ASSERT_TRUE(diskless.Start());
    setenv("TOLVANE_DB_PORT", std::to_string(module.Port()).c_str(), 1);
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(diskless.Port()).c_str(), 1);
  }
  void TearDown() override {
    agents.Stop();
    unsetenv("TOLVANE_CLOCK_FILE");
    for (const char* name : {"TOLVANE_CLOUD_PORT", "TOLVANE_DISCOVERY_PORT", "TOLVANE_DB_PORT", "TOLVANE_DISKLESS_PORT",
                             "TOLVANE_CLOUD_WAKE_MS", "TOLVANE_LOG_DAY_BYTES", "TOLVANE_LOG_NOISE_DAY_BYTES"})
      unsetenv(name);
    ClockSetOffset(0);
  }

  // Moves the clock of every process of this program folder by the offset in seconds.
  void MoveClock(LONGLONG seconds) {
    offset += seconds;
    std::ofstream(clockFile + ".tmp") << offset * 1000;
    std::rename((clockFile + ".tmp").c_str(), clockFile.c_str());
  }
  // Moves the hub's clock to the start of its next minute, so that what follows falls into one.
  void MoveClockToMinuteStart() { MoveClock(60 - ClockNowSeconds() % 60); }
  // Lets time pass for the hub in steps well within the ten seconds a billing report stays
  // fresh, each followed by the agents' next reports, so that a slow machine cannot make the
  // billing agent look absent.
  void PassSeconds(int seconds) {
    constexpr int kStep = 4;
    for (int done = 0; done < seconds; done += kStep) {
      MoveClock(kStep);
      agents.WaitForReport();
    }
  }

  // The service comes up at the manager's first tick and tells its port once it serves.
  bool WaitForService(HubProcess& hub) {
    cloudPort = hub.ServicePort("CloudSev");
    return cloudPort != 0;
  }

  // Moves the hub's clock a database cycle at a time until the log holds the text so often.
  bool CycleUntilLogged(const std::string& text, int times) {
    for (int round = 0; round < 20; ++round) {
      MoveClock(merix::DbManager::kCycle / 1000 + 1);
      for (int i = 0; i < 40; ++i) {
        if (Occurrences(ReadLogFile(home, "tolvanesev"), text) >= times) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return false;
  }

  // Repeats until check is true, letting hub time pass (the service wakes every 100 ms to do
  // what is due); false after 80 rounds of 8 hub seconds.
  template <typename Check>
  bool Eventually(Check check) {
    for (int round = 0; round < 80; ++round) {
      if (check()) return true;
      PassSeconds(8);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return check();
  }

  struct Evasion {
    std::wstring name;
    DWORD ip, duration;
  };
  std::vector<Evasion> CurrentEvasions(CloudLink& console) {
    std::vector<BYTE> reply = console.Exchange(CMD_QUERY_EVASION);
    std::vector<Evasion> list;
    if (reply.empty()) return list;
    package read = View(reply);
    list.resize(read.ReadU32());
    for (Evasion& e : list) {
      e.name = ReadText(read);
      e.ip = read.ReadU32();
      read.ReadU32();
      read.ReadU32();
      e.duration = read.ReadU32();
      read.ReadByte();
    }
    return list;
  }
  std::vector<std::wstring> WhiteNames(CloudLink& console) {
    std::vector<BYTE> reply = console.Exchange(CMD_QUERY_WHITEUSER);
    package read = View(reply);
    std::vector<std::wstring> names(read.ReadU32());
    EXPECT_EQ(read.ReadU32(), 3u);
    for (std::wstring& name : names) {
      name = ReadText(read);
      read.ReadU32();
      ReadText(read);
    }
    return names;
  }
  DWORD HistoryRows(CloudLink& console) {
    std::vector<BYTE> reply = console.Exchange(CMD_QUERY_EVASION_HISTORY);
    return reply.empty() ? 0 : View(reply).ReadU32();
  }

  // The history holds one row, of the seat given and longer than the time-out, and nothing
  // evades now.
  void ExpectTheOneHistoryRow(CloudLink& console, const std::wstring& name, DWORD ip, const std::wstring& mac) {
    std::vector<BYTE> history = console.Exchange(CMD_QUERY_EVASION_HISTORY);
    ASSERT_FALSE(history.empty());
    package row = View(history);
    ASSERT_EQ(row.ReadU32(), 1u);
    EXPECT_EQ(ReadText(row), name);
    EXPECT_EQ(row.ReadU32(), ip);
    EXPECT_EQ(ReadText(row), mac);
    const DWORD begin = row.ReadU32();
    const DWORD end = row.ReadU32();
    EXPECT_EQ(row.ReadU32(), end - begin);
    EXPECT_GT(end - begin, 120u);
    EXPECT_EQ(row.ReadU32(), 0u);
  }

  // The console's logon on its link: 127.0.0.1 is then a console while the link is open.
  bool LogOn(CloudLink& console) {
    PackageBuilder logon(CMD_GET_CLIENT_PWD);
    logon->WriteU32(passwordNumber);
    std::vector<BYTE> reply = console.Exchange(logon);
    return reply.size() > PACKAGE_HEADER_SIZE && View(reply).ReadByte() == 1;
  }

  merix_testing::TempHome home;
  std::string clockFile;
  LONGLONG offset = 0;
  WORD cloudPort = 0;
  DiscoveryListener discovery;
  DWORD passwordNumber = 0;
  CafeDatabase cafe{(home / "cafe.db").string()};
  FakeDbModule module{cafe, "127.0.0.21", 0};
  FakeDisklessServer diskless{"127.0.0.22", 0};
  FakeCafeAgents agents{kLocked};
};

}  // namespace
