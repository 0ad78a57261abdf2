#pragma once
#include <win/types.h>

#include <optional>
#include <string>

// What the hub's command line asks for. Usage: a command line the hub does not take, answered with
// the usage alone. Refused: a control request it could not carry, answered with the refusal alone.
struct HubCommand {
  enum Kind { AutoUpdate, ControlM, ControlU, ServiceHost, Help, Usage, Refused } kind = ServiceHost;
  DWORD ipv4 = 0;  // network order
  WORD port = 0;   // network order
  DWORD character = 0;
  std::wstring refusal{};  // what was wrong, naming it
};

HubCommand ParseHubCommand(int argc, const wchar_t* const* argv);

// A control request as the hub's log records it and its line tells it:
// "control request -m: ip=10.0.0.1 port=5000 char=97", "control request -u: char=120".
std::wstring ControlRequestText(const HubCommand& command);

// The service and image the hub restarts after an update, by its own file
// name; none under any other name.
struct OwnService {
  std::wstring serviceName;
  std::wstring imageName;
};
std::optional<OwnService> OwnServiceForFile(const std::wstring& programFileName);
