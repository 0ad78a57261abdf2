// Small readers and makers of raw package bytes for the link tests.
#pragma once

#include <merix/package_header.h>
#include <net/package.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

inline DWORD U32At(const BYTE* bytes, size_t offset) {
  DWORD value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

inline DWORD U32At(const std::vector<BYTE>& bytes, size_t offset) { return U32At(bytes.data(), offset); }

// size bytes starting with a header (cut short when size is below 40); the rest is zero.
inline std::vector<BYTE> PackageBytes(DWORD magic, DWORD lengthField, DWORD command, size_t size) {
  std::vector<BYTE> bytes(size);
  const PackageHeader header{magic, lengthField, command, 0, PACKAGE_VERSION, 0, {}};
  std::memcpy(bytes.data(), &header, std::min(size, sizeof header));
  return bytes;
}

// A push of the voice service to the consoles: the header, the seat's IPv4 and a JSON text.
inline std::vector<BYTE> SeatPush(DWORD command, DWORD ipv4, const std::string& json) {
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), command, 0);
  p.WriteU32(ipv4);
  p.WriteStr(json.c_str());
  bytes.resize(p.Length());
  return bytes;
}
