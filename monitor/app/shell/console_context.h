// What the console keeps for its whole run and its windows share: the options, the two tables,
// the broadcast throttle, the navigation document, the server logged on to and the ports.
#pragma once

#include <monitor/cast_throttle.h>
#include <monitor/console_session.h>
#include <monitor/host_info_table.h>
#include <monitor/monitor_options.h>
#include <monitor/text_voice_table.h>
#include <win/types.h>

#include <tinyxml.h>

#include <memory>
#include <string>

struct ConsolePorts {
  WORD cloud = 6998;
  WORD voice = 6999;
  WORD push = 7777;
  WORD voiceEnd = 7779;
  WORD evasionPush = 5598;
  WORD seatAgent = 5767;
};

struct ConsoleContext {
  explicit ConsoleContext(LONGLONG startSeconds) : throttle(startSeconds) {}

  SharedMonitorOptions options;
  TextVoiceTable textVoices;
  HostInfoTable idleSeats;
  CastThrottle throttle;  // window thread only
  TiXmlDocument navigation;
  std::wstring serverIp;
  // The logon the links to the services pass again after a lost connection.
  std::shared_ptr<ConsoleSession> session = std::make_shared<ConsoleSession>();
  std::wstring versionText = L"v";
  ConsolePorts ports;
};

// The ports as configured for this program folder, the same the server reads, so that a console
// follows a hub whose ports were moved.
ConsolePorts ReadConsolePorts();
