/*
 * Builds packages in a buffer sized beforehand, lets the package class write into it and cuts it
 * to the length that class reports. RawHeader goes without the class, so its length need not match
 * the bytes. The readers check the vector's size first and copy with memcpy, which allows
 * unaligned offsets.
 */
#include <net/testing/packages.h>

#include <merix/package_header.h>
#include <net/package.h>

#include <cstring>

namespace loopback {

Bytes MakePackage(DWORD command, DWORD sequence, const std::wstring& text) {
  Bytes buffer(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(buffer.data(), command, sequence);
  if (!text.empty()) p.WriteWStr(text.c_str());
  buffer.resize(p.Length());
  return buffer;
}

Bytes Request(DWORD command, DWORD sequence, const std::string* text) {
  Bytes buffer(PACKAGE_HEADER_SIZE + 5 + (text ? text->size() : 0));
  package p;
  p.Init(buffer.data(), static_cast<DWORD>(buffer.size()), command, sequence);
  if (text) p.WriteStrN(text->data(), static_cast<DWORD>(text->size()));
  buffer.resize(p.Length());
  return buffer;
}

Bytes RawHeader(DWORD magic, DWORD length) {
  Bytes header(PACKAGE_HEADER_SIZE, 0);
  std::memcpy(header.data(), &magic, 4);
  std::memcpy(header.data() + 4, &length, 4);
  return header;
}

Bytes ReplyHeader(const Bytes& request, DWORD status) {
  Bytes reply(PACKAGE_HEADER_SIZE);
  package p;
  // Command and sequence are read at offsets 8 and 12; a request too short for them gives 0.
  p.Init(reply.data(), PACKAGE_HEADER_SIZE, U32At(request, 8), U32At(request, 12));
  std::memcpy(reply.data() + 20, &status, 4);
  return reply;
}

std::string NarrowAt(const Bytes& bytes, DWORD offset) {
  if (bytes.size() < offset + 4) return {};
  DWORD n;
  std::memcpy(&n, bytes.data() + offset, 4);
  // A string of 3 bytes at offset 24 needs 24 + 4 + 3 = 31 bytes.
  if (bytes.size() < offset + 4 + n) return {};
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset + 4, n);
}

DWORD U32At(const Bytes& bytes, DWORD offset) {
  DWORD value = 0;
  if (bytes.size() >= offset + 4) std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

}  // namespace loopback
