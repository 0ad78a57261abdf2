#pragma once
#include <string>

#include <win/types.h>

class package;

namespace merix {

class ConsoleSessions;
class IRemoteDb;

// The console's logon check. The console sends the number it made of the typed password; the
// service compares it with the number the café system stores for the console, so that number
// never leaves the server. Reply: byte 1 and the stored text when they match, byte 0 when not,
// the error reply when the stored number cannot be read. A match makes the peer's address a console
// (for both services); after ten wrong numbers in a minute an address is answered byte 0 for the
// rest of that minute without a look at the stored number.
class ConsoleLogon {
 public:
  ConsoleLogon(IRemoteDb& remoteDb, ConsoleSessions& consoles);
  // peer: the address of the request's connection.
  void doGetCliPwd(package& request, package& reply, DWORD peer);

  // The number a password text stands for, read as the console reads it: leading blanks and a
  // sign allowed, digits up to the first other character, clamped to the signed 32-bit range.
  static DWORD PasswordTextNumber(const std::wstring& text);

 private:
  IRemoteDb& m_remoteDb;
  ConsoleSessions& m_consoles;
};

}  // namespace merix
