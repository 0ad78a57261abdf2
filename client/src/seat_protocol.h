// What a seat writes to the voice service and reads from it: whole packages as bytes, the JSON
// bodies (8-bit text in the ANSI code page) and the two bodies the service sends.
#pragma once

#include <string>
#include <vector>

#include <win/types.h>

using PackageBytes = std::vector<BYTE>;

// A header-only package (a request without body, or an acknowledgement).
PackageBytes BuildHeaderPackage(DWORD command, DWORD echo);
// A package whose body is one narrow string field.
PackageBytes BuildStringPackage(DWORD command, const std::string& field);

std::string BuildCallAdminJson(const std::string& text, const std::string& host, int time);
std::string BuildChatMsgJson(const std::string& text, const std::string& host, int time);

struct FrontDeskMessage {
  std::wstring host;
  std::wstring text;
  int time = 0;
};
// The body of a front-desk message; throws when a field is out of its bound or of a wrong type.
FrontDeskMessage ReadFrontDeskMessage(const BYTE* data, DWORD length);

struct ClientSettings {
  bool chatAllowed = false;
  int callInterval = 30;  // seconds, 1 to 3,600
};
// The settings reply; a body that is no JSON object turns chat off with the default interval, and
// an interval outside 1 to 3,600 s is the default.
ClientSettings ReadClientSettings(const BYTE* data, DWORD length);
