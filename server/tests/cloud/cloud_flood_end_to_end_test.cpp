// What one seat with many loopback addresses can no longer do to the cloud service, through the
// real hub: make the update list read large files again and again, guess the console's password
// from many addresses or hold the desk's logon back, and fill the day's log with what it does
// wrong (the fixture: cloud_hub_fixture.h).
#include "cloud_hub_fixture.h"

#include "fakes/console_logon_peer.h"

#include <merix/numbers.h>
#include <net/testing/packages.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using CloudFlood = CloudEndToEnd;

std::string Address(int third, int fourth) { return "127.0." + std::to_string(third) + "." + std::to_string(fourth); }

// Waits until the file's last change lies the given seconds back (the values of files that have
// settled are kept).
void WaitUntilSettled(const std::filesystem::path& file, int seconds) {
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const auto changed = std::chrono::system_clock::time_point(
      std::chrono::seconds(std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) + seconds + 1));
  std::this_thread::sleep_until(changed);
}

TEST_F(CloudFlood, AnUpdateFileIsReadOnceWhileItStaysTheSame) {
  AfxSetConfigString(L"config", L"debug", L"1");  // the service logs each file it reads for its value
  const std::filesystem::path file = home / "tolvane_update/monitor/tolvanemonitor.exe";
  std::filesystem::create_directories(file.parent_path());
  std::string bytes(16 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(i / 4096);
  std::ofstream(file, std::ios::binary) << bytes;
  HubProcess hub;
  ASSERT_TRUE(WaitForService(hub));
  const std::string read = "CCloudSev::UpdateList->value of " + file.string() + " read";
  auto reads = [&] { return Occurrences(ReadLogFile(home, "tolvanesev"), read); };
  auto listedValue = [&](CloudLink& link) {
    std::vector<BYTE> reply = link.Exchange(CMD_MONITOR_UPDATE_LIST);
    if (reply.empty()) return DWORD{0};
    package list = View(reply);
    EXPECT_EQ(list.ReadU32(), 1u);
    EXPECT_EQ(ReadText(list), L"tolvanemonitor.exe");
    return list.ReadU32();
  };

  // Many requests on many links, some at once: one read.
  WaitUntilSettled(file, 2);
  const DWORD value = AfxGetFileValue(file.wstring().c_str());
  std::vector<std::thread> updaters;
  for (int t = 0; t < 8; ++t)
    updaters.emplace_back([&] {
      CloudLink link(cloudPort);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(listedValue(link), value);
    });
  for (std::thread& updater : updaters) updater.join();
  EXPECT_EQ(reads(), 1);

  // The file rewritten in place, the same size: its new value is listed at once, and read once
  // more when the file has settled.
  bytes[0] = 'Z';
  std::ofstream(file, std::ios::binary | std::ios::in) << bytes;
  const DWORD changed = AfxGetFileValue(file.wstring().c_str());
  ASSERT_NE(changed, value);
  CloudLink link(cloudPort);
  EXPECT_EQ(listedValue(link), changed);
  // An unsettled value serves for a second from its read, which came before this reply.
  const auto firstLooked = std::chrono::steady_clock::now();
  WaitUntilSettled(file, 2);
  std::this_thread::sleep_until(firstLooked + std::chrono::seconds(1));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(listedValue(link), changed);
  const int afterChange = reads();
  EXPECT_GE(afterChange, 2);
  EXPECT_LE(afterChange, 3);  // its first look, and the settled one unless the first look came settled
  for (int i = 0; i < 5; ++i) EXPECT_EQ(listedValue(link), changed);
  EXPECT_EQ(reads(), afterChange);
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

TEST_F(CloudFlood, GuessesFromManyAddressesStopAtThirtyAMinuteWhileTheDeskLogsOn) {
  auto hub = std::make_unique<HubProcess>();
  ASSERT_TRUE(WaitForService(*hub));
  MoveClockToMinuteStart();
  loopback::TcpPeer desk("127.0.0.2", cloudPort);
  ASSERT_TRUE(LogOnConsole(desk, passwordNumber));  // the desk's address: one of the minute's thirty

  // One wrong password from each of a hundred addresses: 29 are checked, the rest refused.
  for (int n = 1; n <= 100; ++n) {
    loopback::TcpPeer guesser(Address(10, n).c_str(), cloudPort);
    EXPECT_FALSE(LogOnConsole(guesser, passwordNumber ^ static_cast<DWORD>(n)));
  }
  loopback::TcpPeer newcomer("127.0.11.1", cloudPort);
  EXPECT_FALSE(LogOnConsole(newcomer, passwordNumber)) << "even the right password from a new address";
  EXPECT_TRUE(LogOnConsole(desk, passwordNumber)) << "the desk's address keeps its own limit";

  // The desk's own ten wrong passwords stop its logons until the first of them is sixty seconds old.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(LogOnConsole(desk, passwordNumber ^ 1));
  EXPECT_FALSE(LogOnConsole(desk, passwordNumber));
  MoveClock(60);
  EXPECT_TRUE(LogOnConsole(desk, passwordNumber));
  // The log tells the refused checks of that minute in one line.
  const std::string log = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(log, "refused 73 password checks from 73 addresses in that minute"), 1) << log;
  EXPECT_EQ(Occurrences(log, "password checks from"), 1);

  // A restarted hub still knows the desk's address: a flood that spends the minute's thirty
  // does not hold it back.
  hub->Signal(SIGTERM);
  ASSERT_EQ(hub->Wait(), 0);
  hub = std::make_unique<HubProcess>();
  ASSERT_TRUE(WaitForService(*hub));
  MoveClockToMinuteStart();
  for (int n = 1; n <= 30; ++n) {
    loopback::TcpPeer guesser(Address(12, n).c_str(), cloudPort);
    EXPECT_FALSE(LogOnConsole(guesser, passwordNumber ^ static_cast<DWORD>(n)));
  }
  loopback::TcpPeer later("127.0.11.2", cloudPort);
  EXPECT_FALSE(LogOnConsole(later, passwordNumber));
  loopback::TcpPeer deskAgain("127.0.0.2", cloudPort);
  EXPECT_TRUE(LogOnConsole(deskAgain, passwordNumber));
  hub->Signal(SIGTERM);
  EXPECT_EQ(hub->Wait(), 0);
}

TEST_F(CloudFlood, RefusedCommandsFromManyAddressesLeaveRoomForWhatMatters) {
  setenv("TOLVANE_LOG_DAY_BYTES", "24576", 1);
  setenv("TOLVANE_LOG_NOISE_DAY_BYTES", "2048", 1);
  HubProcess hub;
  ASSERT_TRUE(WaitForService(hub));

  // Four hundred addresses each try the console's command (refused, unanswered), send a broken
  // request and an unknown command. Their refusals alone would fill the log's day.
  for (int n = 0; n < 400; ++n) {
    loopback::TcpPeer seat(Address(20 + n / 200, 1 + n % 200).c_str(), cloudPort);
    ASSERT_TRUE(seat.Send(loopback::Request(CMD_QUERY_EVASION)));
    ASSERT_EQ(loopback::U32At(seat.Exchange(loopback::Request(CMD_MONITOR_UPDATE_LIST)), 8), CMD_MONITOR_UPDATE_LIST);
    ASSERT_EQ(loopback::U32At(seat.Exchange(loopback::Request(0x1234)), 8), 0x1234u);
    ASSERT_EQ(loopback::U32At(seat.Exchange(loopback::Request(CMD_MONITOR_UPDATE_CHUNK)), 8), CMD_MONITOR_UPDATE_CHUNK);
  }

  // A logon and an evasion are still written.
  CloudLink console(cloudPort);
  ASSERT_TRUE(LogOn(console));
  agents.Start(cloudPort);
  const std::string begun = "IP:192.168.7.31->begin evasion(";
  ASSERT_TRUE(Eventually([&] { return Occurrences(ReadLogFile(home, "tolvanesev"), begun) == 1; }));
  const std::string log = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(log, "the console logged on from 127.0.0.1"), 1);
  EXPECT_NE(Occurrences(log, "bytes of noise lines are written, its later ones are dropped"), 0);
  EXPECT_EQ(Occurrences(log, "bytes of lines are written"), 0);
  EXPECT_LT(Occurrences(log, "refused command 0xD03"), 40);
  agents.Stop();
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
}

}  // namespace
