// The console's logon as a test's peer makes it: the café's stored password number, and the logon
// exchange on a link of the console's own address. The address stays a console while that link,
// or another of its links, is open.
#pragma once

#include "cafe_database.h"

#include <net/testing/packages.h>
#include <net/testing/tcp_peer.h>

#include <merix/numbers.h>
#include <net/package.h>
#include <net/protocol/cloud_commands.h>

#include <cstdint>
#include <string>
#include <vector>

// Stores the number of the password (of its UTF-16 text, as the console makes it) as the café's
// console password; returns it.
inline DWORD SetConsolePassword(CafeDatabase& cafe, const std::u16string& password) {
  const DWORD number = AfxPasswordNumber(0, password.c_str(), static_cast<int>(2 * password.size()));
  cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(number)));
  return number;
}

// True when the cloud service took the number on this link.
inline bool LogOnConsole(loopback::TcpPeer& cloudLink, DWORD number) {
  std::vector<BYTE> request(PACKAGE_HEADER_SIZE + 4);
  package out;
  out.Init(request.data(), static_cast<DWORD>(request.size()), merix::CMD_GET_CLIENT_PWD, 7);
  out.WriteU32(number);
  request.resize(out.Length());
  const loopback::Bytes reply = cloudLink.Exchange(request);
  return reply.size() > PACKAGE_HEADER_SIZE && loopback::U32At(reply, 20) == 0 && reply[40] == 1;
}
