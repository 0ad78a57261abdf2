#include "hub_command.h"

#include <win/format.h>
#include <win/unicode.h>

#include <arpa/inet.h>

#include <cwchar>
#include <cwctype>

namespace {

bool sameText(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0 || wcscasecmp(a, b) == 0; }

// Decimal value of the leading digits (after blanks and a sign), 0 without digits.
int leadingInt(const wchar_t* text) {
  while (std::iswspace(*text)) ++text;
  const bool negative = *text == L'-';
  if (*text == L'-' || *text == L'+') ++text;
  long value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) value = value * 10 + (*text - L'0');
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

HubCommand ParseHubCommand(int argc, const wchar_t* const* argv) {
  HubCommand command;
  if (argc == 2 && sameText(argv[1], L"-autoupdate")) {
    command.kind = HubCommand::AutoUpdate;
  } else if (argc == 5 && sameText(argv[1], L"-m")) {
    command.kind = HubCommand::ControlM;
    command.ipv4 = inet_addr(WideToCodePage(CP_ACP, argv[2]).c_str());
    command.port = htons(static_cast<uint16_t>(leadingInt(argv[3])));
    command.character = static_cast<DWORD>(argv[4][0]);
  } else if (argc == 3 && sameText(argv[1], L"-u")) {
    command.kind = HubCommand::ControlU;
    command.character = static_cast<DWORD>(argv[2][0]);
  }
  return command;
}

std::wstring ControlRequestText(const HubCommand& command) {
  if (command.kind == HubCommand::ControlU)
    return FormatWide(L"control request -u: char=%u", static_cast<unsigned>(command.character));
  in_addr address{};
  address.s_addr = command.ipv4;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  return FormatWide(L"control request -m: ip=%S port=%u char=%u", dotted, static_cast<unsigned>(ntohs(command.port)),
                    static_cast<unsigned>(command.character));
}

std::optional<OwnService> OwnServiceForFile(const std::wstring& programFileName) {
  for (const wchar_t* service : {L"sorvane", L"sorvanehub"}) {
    const std::wstring withExe = std::wstring(service) + L".exe";
    if (sameText(programFileName.c_str(), service) || sameText(programFileName.c_str(), withExe.c_str()))
      return OwnService{service, withExe};
  }
  return std::nullopt;
}
