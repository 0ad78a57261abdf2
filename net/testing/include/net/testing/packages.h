// Packages as bytes: built for requests, read back from replies.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

namespace loopback {

using Bytes = std::vector<BYTE>;

// A package with an optional wide string body.
Bytes MakePackage(DWORD command, DWORD sequence, const std::wstring& text = L"");
// A package with an optional narrow string body, as the voice protocol's JSON requests are.
Bytes Request(DWORD command, DWORD sequence = 7, const std::string* text = nullptr);
inline Bytes JsonRequest(DWORD command, const std::string& json, DWORD sequence = 7) {
  return Request(command, sequence, &json);
}
// A header with the given magic and length and nothing else set.
Bytes RawHeader(DWORD magic, DWORD length);
// The reply header to a request: its command and sequence, the given status.
Bytes ReplyHeader(const Bytes& request, DWORD status = 0);

// The narrow string at offset, or "" when there is none.
std::string NarrowAt(const Bytes& bytes, DWORD offset);
// The 32-bit value at offset, or 0 when the bytes end before it.
DWORD U32At(const Bytes& bytes, DWORD offset);

}  // namespace loopback
