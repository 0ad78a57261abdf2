/*
 * Turns the hub's command line into a HubCommand, and a control command back into a line of text.
 * Parsing has no side effects: a malformed address or port comes back as a Refused command
 * carrying its message, and an unknown form as Usage.
 */
#include "hub_command.h"

#include <win/format.h>
#include <win/unicode.h>

#include <arpa/inet.h>

#include <cwchar>
#include <optional>
#include <utility>

namespace {

bool sameText(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0 || wcscasecmp(a, b) == 0; }

// A port as the control request carries it: decimal digits alone, 1 to 65535.
std::optional<WORD> portNumber(const wchar_t* text) {
  const size_t length = std::wcslen(text);
  // Digits alone rule out the sign and leading blanks that wcstol would accept. Five digits reach
  // 99999 at most, so the conversion cannot overflow; 70000 gets this far and is refused by the
  // range check, while 00080 passes as 80.
  if (length == 0 || length > 5 || std::wcsspn(text, L"0123456789") != length) return std::nullopt;
  const long value = std::wcstol(text, nullptr, 10);
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<WORD>(value);
}

HubCommand refused(std::wstring refusal) { return {.kind = HubCommand::Refused, .refusal = std::move(refusal)}; }

HubCommand controlM(const wchar_t* address, const wchar_t* port, const wchar_t* character) {
  in_addr parsed{};
  if (inet_pton(AF_INET, WideToUtf8(address).c_str(), &parsed) != 1)
    return refused(L"sorvanehub -m: the address \"" + std::wstring(address) + L"\" is not a dotted IPv4 address");
  const std::optional<WORD> number = portNumber(port);
  if (!number)
    return refused(L"sorvanehub -m: the port \"" + std::wstring(port) + L"\" is not a number from 1 to 65535");
  // Address and port are both kept in network byte order. Only the first character of the last
  // argument counts: "abc" gives 97, and an empty argument gives 0, its terminator.
  return {.kind = HubCommand::ControlM,
          .ipv4 = parsed.s_addr,
          .port = htons(*number),
          .character = static_cast<DWORD>(character[0])};
}

}  // namespace

HubCommand ParseHubCommand(int argc, const wchar_t* const* argv) {
  // The service host's own command lines, as it takes them.
  if (argc == 1 || (argc == 3 && std::wcscmp(argv[1], L"-plugin") == 0)) return {};
  if (argc == 2 && sameText(argv[1], L"-autoupdate")) return {.kind = HubCommand::AutoUpdate};
  // The argument count is part of the match: -m with a missing argument falls through to Usage,
  // not to a refusal.
  if (argc == 5 && sameText(argv[1], L"-m")) return controlM(argv[2], argv[3], argv[4]);
  if (argc == 3 && sameText(argv[1], L"-u"))
    return {.kind = HubCommand::ControlU, .character = static_cast<DWORD>(argv[2][0])};
  if (argc == 2 && (std::wcscmp(argv[1], L"--help") == 0 || std::wcscmp(argv[1], L"-h") == 0))
    return {.kind = HubCommand::Help};
  return {.kind = HubCommand::Usage};
}

std::wstring ControlRequestText(const HubCommand& command) {
  // Every kind other than ControlU is written as a -m request, so the caller passes only the two
  // control kinds.
  if (command.kind == HubCommand::ControlU)
    return FormatWide(L"control request -u: char=%u", static_cast<unsigned>(command.character));
  in_addr address{};
  address.s_addr = command.ipv4;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  // ntohs undoes the htons of controlM, so port 80 reads as 80.
  return FormatWide(L"control request -m: ip=%S port=%u char=%u", dotted, static_cast<unsigned>(ntohs(command.port)),
                    static_cast<unsigned>(command.character));
}

std::optional<OwnService> OwnServiceForFile(const std::wstring& programFileName) {
  for (const wchar_t* service : {L"sorvane", L"sorvanehub"}) {
    const std::wstring withExe = std::wstring(service) + L".exe";
    // Whole names are compared without regard to case, so sorvanehub is not taken for sorvane.
    // SORVANE.EXE yields the spellings listed here, sorvane and sorvane.exe, not the caller's.
    if (sameText(programFileName.c_str(), service) || sameText(programFileName.c_str(), withExe.c_str()))
      return OwnService{service, withExe};
  }
  return std::nullopt;
}
