#pragma once
#include <net/package.h>

#include <string>
#include <vector>

// Requests and replies of the tests, each in a buffer of its own.
class PackageBuilder {
 public:
  PackageBuilder(DWORD command, DWORD sequence = 7, DWORD capacity = PACKAGE_BUFFER_SIZE) : m_buffer(capacity) {
    m_pkg.Init(m_buffer.data(), capacity, command, sequence);
  }
  package& operator*() { return m_pkg; }
  package* operator->() { return &m_pkg; }
  // The package as received: a view of its length, positioned on the body.
  package Received() { return package(m_buffer.data(), m_pkg.Length()); }
  std::vector<BYTE> Bytes() const { return {m_buffer.begin(), m_buffer.begin() + m_pkg.Length()}; }

 private:
  std::vector<BYTE> m_buffer;
  package m_pkg;
};

// A reply's text field read without the bound of any reader.
inline std::wstring ReadText(package& pkg) {
  std::vector<wchar_t> text(PACKAGE_BUFFER_SIZE);
  pkg.ReadWStrBounded(text.data(), static_cast<DWORD>(text.size()));
  return text.data();
}
