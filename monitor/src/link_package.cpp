/*
 * Turns a queued command into one packet: the header, the current time for CMD_NULLHOST_CAST, then
 * the text if the item has one.
 */
#include <monitor/link_package.h>

#include <net/package.h>
#include <net/protocol/voice_commands.h>

#include <cstring>

bool BuildLinkPackage(const NetCmdItem& item, DWORD nowSeconds, std::vector<BYTE>& out) {
  const bool timed = item.command == CMD_NULLHOST_CAST;
  const DWORD n = item.length > 0 && item.text ? static_cast<DWORD>(std::strlen(item.text.get())) : 0;
  // A timed command with the text "abc" takes the header plus 4 for the time and 4 + 3 + 1 for the
  // text.
  const size_t total = PACKAGE_HEADER_SIZE + (timed ? 4 : 0) + (item.length > 0 ? 4 + size_t{n} + 1 : 0);
  // Cleared before the size test, so a packet that is too long leaves out empty.
  out.clear();
  if (total > PACKAGE_BUFFER_SIZE) return false;
  out.resize(total);
  package p;
  p.Init(out.data(), static_cast<DWORD>(total), item.command, 0);
  if (timed) p.WriteU32(nowSeconds);
  if (item.length > 0) p.WriteStrN(item.text.get(), n);
  p.PatchU32(4, static_cast<DWORD>(total));
  return true;
}
