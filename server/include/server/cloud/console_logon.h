#pragma once
#include <string>
#include <utility>

#include <server/cloud/logon_guard.h>
#include <win/types.h>

class package;

namespace merix {

class ConsoleSessions;
class ExtrappDb;
class IRemoteDb;

// The console's logon check. The console sends the number it made of the typed password; the
// service compares it with the number the café system stores for the console, so that number
// never leaves the server. Reply: byte 1 and the stored text when they match, byte 0 when not or
// when the check is refused (LogonGuard: the limits of known consoles and of new addresses), the
// error reply when the stored number cannot be read. A match makes the peer's address a console
// (for both services) and a known one.
class ConsoleLogon {
 public:
  // cloudDb: the service's database, where the known consoles are kept.
  ConsoleLogon(IRemoteDb& remoteDb, ConsoleSessions& consoles, ExtrappDb& cloudDb);
  // Once the service's database is open. knownChanged: told the known consoles, then their changes.
  void Start(KnownConsoles::Listener knownChanged = {}) { m_guard.Load(std::move(knownChanged)); }
  // peer: the address of the request's connection.
  void doGetCliPwd(package& request, package& reply, DWORD peer);
  // Writes the line of refused checks of a minute that is over.
  void FlushLog(DWORD now) { m_guard.FlushLog(now); }

  // The number a password text stands for, read as the console reads it: leading blanks and a
  // sign allowed, digits up to the first other character, clamped to the signed 32-bit range.
  static DWORD PasswordTextNumber(const std::wstring& text);

 private:
  IRemoteDb& m_remoteDb;
  ConsoleSessions& m_consoles;
  LogonGuard m_guard;
};

}  // namespace merix
