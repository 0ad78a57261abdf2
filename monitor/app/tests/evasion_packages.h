// Packages of the fee-evasion exchanges, as the cloud service and its pushes send them.
#pragma once

#include <net/package.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct EvasionEntry {
  std::wstring name;
  DWORD ipv4 = 0;
  INT begin = 0;
  INT end = 0;
  DWORD duration = 0;
};

// A package of the command whose body the writer makes, with the status given. The cloud service
// answers in packages of any size.
inline std::vector<BYTE> EvasionPackage(DWORD command, const std::function<void(package&)>& body, DWORD status = 0) {
  std::vector<BYTE> bytes(1u << 20);
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), command, 0);
  if (body) body(p);
  std::memcpy(bytes.data() + 20, &status, 4);
  bytes.resize(p.Length());
  return bytes;
}

// The current evasions (the reply to 3331 and the body of a push).
inline std::vector<BYTE> CurrentEvasionsPackage(const std::vector<EvasionEntry>& entries, DWORD historyCount) {
  return EvasionPackage(3331, [&](package& p) {
    p.WriteU32(static_cast<DWORD>(entries.size()));
    for (const EvasionEntry& e : entries) {
      p.WriteWStr(e.name.c_str());
      p.WriteU32(e.ipv4);
      p.WriteI32(e.begin);
      p.WriteI32(e.end);
      p.WriteU32(e.duration);
      p.WriteByte(1);
    }
    p.WriteU32(historyCount);
  });
}

inline std::vector<BYTE> HistoryPackage(const std::vector<EvasionEntry>& entries, DWORD currentCount) {
  return EvasionPackage(3332, [&](package& p) {
    p.WriteU32(static_cast<DWORD>(entries.size()));
    for (const EvasionEntry& e : entries) {
      p.WriteWStr(e.name.c_str());
      p.WriteU32(e.ipv4);
      p.WriteWStr(L"00-1A-2B-3C-4D-5E");
      p.WriteI32(e.begin);
      p.WriteI32(e.end);
      p.WriteU32(e.duration);
    }
    p.WriteU32(currentCount);
  });
}

// The names of a white-list request (3329 or 3333), read back.
inline std::vector<std::wstring> RequestNames(std::vector<BYTE> request) {
  package reader(request.data(), static_cast<DWORD>(request.size()));
  std::vector<std::wstring> names(reader.ReadU32());
  for (std::wstring& name : names) {
    wchar_t text[64] = {};
    reader.ReadWStr64(text);
    name = text;
  }
  return names;
}
