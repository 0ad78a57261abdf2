#include "package_framer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace merix_internal {
namespace {

BYTE* Scratch() {
  thread_local std::vector<BYTE> scratch(PackageFramer::kScratchBytes);
  return scratch.data();
}

}  // namespace

// A full own buffer holds one package being received whose header Next() has checked: its bytes
// move to the front, and when it fills the buffer alone the buffer doubles, up to the package's length.
std::span<BYTE> PackageFramer::Room() {
  if (Buffered() == 0) {
    m_data = Scratch();
    m_size = kScratchBytes;
    m_begin = m_end = 0;
  }
  if (m_end == m_size) {
    std::memmove(m_data, m_data + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    if (m_end == m_size) {
      m_own.resize(std::min<size_t>(m_size * 2, PackageLength(m_data)));
      m_data = m_own.data();
      m_size = m_own.size();
    }
  }
  return {m_data + m_end, m_size - m_end};
}

void PackageFramer::Received(size_t count) { m_end += count; }

PackageFramer::Cut PackageFramer::Next() {
  if (m_begin == m_end) {
    Clear();
    return Cut::Partial;
  }
  if (Buffered() >= PACKAGE_HEADER_SIZE) {
    if (Check() != PackageHeaderCheck::Ok) return Cut::Bad;
    if (Buffered() >= PackageLength(Front())) return Cut::Whole;
  }
  KeepRest();
  return Cut::Partial;
}

void PackageFramer::KeepRest() {
  if (!InScratch()) return;
  const size_t count = Buffered();
  m_own.resize(std::max(kInitialBytes, count));
  std::memcpy(m_own.data(), m_data + m_begin, count);
  m_data = m_own.data();
  m_size = m_own.size();
  m_begin = 0;
  m_end = count;
}

void PackageFramer::Keep() {
  if (Buffered() == 0) {
    Clear();
  } else {
    KeepRest();
  }
}

void PackageFramer::PopFront() { m_begin += PackageLength(Front()); }

void PackageFramer::Clear() {
  m_own.Release();
  m_data = nullptr;
  m_size = m_begin = m_end = 0;
}

PackageHeaderCheck PackageFramer::Check() const { return CheckPackageHeader(m_data + m_begin); }

DWORD PackageFramer::AnnouncedLength() const {
  return Buffered() >= PACKAGE_HEADER_SIZE ? PackageLength(m_data + m_begin) : 0u;
}

}  // namespace merix_internal
