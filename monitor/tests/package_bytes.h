// Small readers and makers of raw package bytes for the link tests.
#pragma once

#include <merix/package_header.h>

#include <algorithm>
#include <cstring>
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
