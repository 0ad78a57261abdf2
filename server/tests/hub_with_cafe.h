// The real hub in a test's program folder beside stand-ins of the café's outside parts: its
// database module (with the console's password "front-desk"), a diskless-boot server that is not
// there and a discovery listener; the console's push port on 127.0.0.2 and a voice end on 127.0.0.3
// that records its jobs. The test moves the clock of every process of the folder.
#pragma once

#include <net/testing/log_file.h>
#include "fakes/cafe_outside.h"

#include <merix/config.h>
#include <merix/testing/temp_home.h>
#include <net/testing/recording_peer.h>
#include <net/testing/sockets.h>
#include <net/testing/udp_listener.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

class HubWithCafe : public testing::Test {
 protected:
  void SetUp() override {
    clockFile = home.path() + "/clock";
    setenv("TOLVANE_CLOCK_FILE", clockFile.c_str(), 1);
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.21");
    AfxSetConfigString(L"config", L"voiceport", L"0");
    AfxSetConfigString(L"config", L"cloudport", L"0");
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(consolePush.Port()).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEnd.Port()).c_str());
    AfxSetConfigString(L"config", L"voiceendip", L"127.0.0.3");
    ASSERT_TRUE(outside.Start());
    passwordNumber = outside.passwordNumber;
  }
  void TearDown() override {
    unsetenv("TOLVANE_CLOCK_FILE");
    ClockSetOffset(0);
  }

  // Moves the clock by the time, or to the start of the next minute (to the millisecond), so that
  // what follows falls into one minute.
  void MoveClockBy(LONGLONG milliseconds) {
    offset += milliseconds;
    std::ofstream(clockFile + ".tmp") << offset;
    std::rename((clockFile + ".tmp").c_str(), clockFile.c_str());
    ClockSetOffset(offset);
  }
  void MoveClockToMinuteStart() { MoveClockBy(60000 - ClockNowMilliseconds() % 60000); }

  std::string Log() { return ReadLogFile(home, "tolvanesev"); }

  merix_testing::TempHome home;
  std::string clockFile;
  LONGLONG offset = 0;
  DWORD passwordNumber = 0;
  loopback::UdpListener consolePush{"127.0.0.2"};
  loopback::RecordingPeer voiceEnd{"127.0.0.3"};
  CafeOutside outside{(home / "cafe.db").string(), "127.0.0.21", u"front-desk"};
};
