// The 40-byte head of every package on the wire; all fields little-endian.
#pragma once

#include <cstring>

#include <win/types.h>

constexpr DWORD PACKAGE_MAGIC = 0x2E706B67;  // "gkp." on the wire
constexpr DWORD PACKAGE_VERSION = 256;
constexpr DWORD PACKAGE_HEADER_SIZE = 40;
constexpr DWORD PACKAGE_BUFFER_SIZE = 65536;  // a request's or a reply's buffer
// The longest package a receiver accepts; anything longer is treated as a broken peer.
constexpr DWORD PACKAGE_MAX_LENGTH = 1024 * 1024;

struct PackageHeader {
  DWORD magic;
  DWORD length;  // the whole package, header included
  DWORD command;
  DWORD sequence;  // echoed by the reply
  DWORD version;
  DWORD status;  // 0 = success
  BYTE reserved[16];
};
static_assert(sizeof(PackageHeader) == PACKAGE_HEADER_SIZE);

// What a receiver concludes from the first 40 bytes of a package.
enum class PackageHeaderCheck { Ok, BadMagic, TooShort, TooLong };

inline PackageHeaderCheck CheckPackageHeader(const void* header, DWORD maxLength = PACKAGE_MAX_LENGTH) {
  PackageHeader h;
  std::memcpy(&h, header, sizeof(h));
  if (h.magic != PACKAGE_MAGIC) return PackageHeaderCheck::BadMagic;
  if (h.length < PACKAGE_HEADER_SIZE) return PackageHeaderCheck::TooShort;
  if (h.length > maxLength) return PackageHeaderCheck::TooLong;
  return PackageHeaderCheck::Ok;
}

inline DWORD PackageLength(const void* header) {
  DWORD length;
  std::memcpy(&length, static_cast<const BYTE*>(header) + 4, sizeof(length));
  return length;
}
