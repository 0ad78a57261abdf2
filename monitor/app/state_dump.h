// For tests of the running program: when the environment names a file (TOLVANE_STATE_FILE), the
// main view keeps in it what its windows show: the call tab's badge, the seat-call alert and the
// rows of the call list, one "key=value" line each, UTF-8, replaced whole at every change.
#pragma once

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
  std::string options;              // the console's options as the settings JSON (ANSI code page)
};

// The file named by the environment, or empty when there is none.
const std::string& StateDumpPath();
void WriteStateDump(const ConsoleStateDump& state);
