// A started voice service with fake peers on loopback: a module that delivers
// requests by hand, a console listening for pushes and a voice end taking jobs.
#pragma once

#include "fake_net_module.h"

#include <net/testing/log_file.h>
#include <net/testing/packages.h>
#include <net/testing/recording_peer.h>
#include <net/testing/udp_listener.h>

#include <server/voice/voice_sev.h>

#include <net/protocol/voice_commands.h>

#include <merix/config.h>
#include <merix/log.h>
#include <net/text_conv.h>
#include <net/package.h>
#include <win/clock.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <map>
#include <memory>
#include <set>
#include <string>

// Connections of the fake module and the addresses behind them.
constexpr SOCKET kSeat = 101;
constexpr SOCKET kConsole = 102;
constexpr SOCKET kVoiceEnd = 103;
constexpr SOCKET kSeatAgain = 104;
constexpr SOCKET kOtherVoiceEnd = 105;

class VoiceSevTest : public testing::Test {
 protected:
  void SetUp() override {
    // A quiet minute of the day, so that no default timed broadcast is due.
    SetLocalTime(3, 17, 20);
    log = AfxLogOpen(L"tolvanesev");
    AfxSetConfigString(L"config", L"voiceport", L"0");
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(console.Port()).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEnd.Port()).c_str());
    module.peerOf = {{kSeat, inet_addr("127.0.0.4")},
                     {kConsole, inet_addr("127.0.0.2")},
                     {kVoiceEnd, inet_addr("127.0.0.3")},
                     {kSeatAgain, inet_addr("127.0.0.4")},
                     {kOtherVoiceEnd, inet_addr("127.0.0.5")}};
    Restart();
  }

  void TearDown() override {
    sev.reset();
    AfxLogClose(&log);
    ClockSetOffset(0);
  }

  void Restart() {
    sev.reset();
    accepted.clear();
    sev = std::make_unique<merix::CVoiceSev>(consoles);
    ASSERT_TRUE(sev->StartManager(L"127.0.0.1"));
    // The console at 127.0.0.2 has logged on, and its link is open from then on.
    consoles.LoggedOn(inet_addr("127.0.0.2"), static_cast<DWORD>(ClockNowSeconds()));
    CallBare(kConsole, CMD_QUERY_SYSSET);
  }

  static void SetLocalTime(WORD hour, WORD minute, WORD second) {
    ClockSetOffset(0);
    const LONGLONG now = ClockNowSeconds();
    SYSTEMTIME local;
    ClockSecondsToLocal(now, &local);
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    ClockSetOffset((ClockLocalToSeconds(local) - now) * 1000);
  }

  loopback::Bytes Call(SOCKET connection, const loopback::Bytes& request) {
    loopback::Bytes in = request;
    loopback::Bytes out(PACKAGE_BUFFER_SIZE);
    if (accepted.insert(connection).second) sev->OnAccept(&module, connection);  // as the module does
    sev->OnReceive(&module, connection, in.data(), out.data());
    out.resize(PackageLength(out.data()));
    return out;
  }
  loopback::Bytes CallJson(SOCKET connection, DWORD command, const std::string& json) {
    return Call(connection, loopback::JsonRequest(command, json));
  }
  loopback::Bytes CallBare(SOCKET connection, DWORD command) { return Call(connection, loopback::Request(command)); }

  std::string Log() { return ReadLogFile(home, "tolvanesev"); }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  loopback::UdpListener console{"127.0.0.2"};
  loopback::RecordingPeer voiceEnd{"127.0.0.3"};
  FakeModule module;
  merix::ConsoleSessions consoles;
  std::unique_ptr<merix::CVoiceSev> sev;
  std::set<SOCKET> accepted;  // by this service
};

// A package read from its body.
inline package Body(loopback::Bytes& bytes) { return package(bytes.data(), static_cast<DWORD>(bytes.size())); }

// A text in the ANSI code page, as JSON bodies carry it.
inline std::string gbk(const wchar_t* text) {
  std::string out;
  WideToAnsi(text, out);
  return out;
}
