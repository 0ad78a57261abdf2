// For tests of the running program: when the environment names a file (TOLVANE_STATE_FILE), the
// main view keeps in it what its windows show: the call tab's badge, the seat-call alert and the
// rows of the call list, the broadcast lists and themes, the bottom panel's hint and an open
// message box's text, the options, and the message loop's longest turns by second ("turn=second
// longest longest-paint most-processor-time", milliseconds); one "key=value" line each, UTF-8,
// replaced whole at every change.
#pragma once

#include "shell/loop_turns.h"

#include <deque>
#include <string>
#include <vector>

struct ConsoleStateDump {
  int page = 0;            // the page shown: 0 fee evasion, 1 seat calls, 2 broadcasting
  bool voiceLink = false;  // the console has announced itself to the voice service
  int badge = 0;
  bool alertShown = false;
  std::wstring alertCount;
  std::vector<std::vector<std::wstring>> rows;
  std::vector<std::wstring> chats;  // hosts with an open chat window
  std::vector<std::vector<std::wstring>> commonRows;
  std::vector<std::vector<std::wstring>> timedRows;
  std::vector<std::vector<std::wstring>> themes;  // title, content
  std::wstring hint;
  std::wstring box;  // the text of the message box on screen
  std::deque<LoopTurns::Second> turns;
  std::string options;  // the console's options as the settings JSON (ANSI code page)
  // The fee-evasion page: its two tab titles, its rows, its alert and the white-list dialog's rows.
  std::wstring evasionTabs;
  std::vector<std::vector<std::wstring>> evasionRows;
  bool evasionAlertShown = false;
  std::wstring evasionAlertCount;
  bool whiteDialogOpen = false;
  std::vector<std::wstring> whiteRows;
};

// The file named by the environment, or empty when there is none.
const std::string& StateDumpPath();
void WriteStateDump(const ConsoleStateDump& state);
