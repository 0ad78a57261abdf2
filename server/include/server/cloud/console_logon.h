#pragma once
#include <string>

#include <win/types.h>

class package;

namespace merix {

class IRemoteDb;

// The console's logon check. The console sends the number it made of the typed password; the
// service compares it with the number the café system stores for the console, so that number
// never leaves the server. Reply: byte 1 and the stored text when they match, byte 0 when not,
// the error reply when the stored number cannot be read.
class ConsoleLogon {
 public:
  explicit ConsoleLogon(IRemoteDb& remoteDb);
  void doGetCliPwd(package& request, package& reply);

  // The number a password text stands for, read as the console reads it: leading blanks and a
  // sign allowed, digits up to the first other character, clamped to the signed 32-bit range.
  static DWORD PasswordTextNumber(const std::wstring& text);

 private:
  IRemoteDb& m_remoteDb;
};

}  // namespace merix
