#include "package_framer.h"

#include <algorithm>
#include <cstring>

namespace merix_internal {

// A full buffer holds one package being received whose header Next() has checked: its bytes move
// to the front, and when it fills the buffer alone the buffer doubles, up to the package's length.
std::span<BYTE> PackageFramer::Room() {
  if (m_end == m_in.size()) {
    std::memmove(m_in.data(), m_in.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    if (m_end == m_in.size()) m_in.resize(std::min<size_t>(m_in.size() * 2, PackageLength(m_in.data())));
  }
  return {m_in.data() + m_end, m_in.size() - m_end};
}

void PackageFramer::Received(size_t count) { m_end += count; }

PackageFramer::Cut PackageFramer::Next() {
  if (m_begin == m_end) {
    m_begin = m_end = 0;
    if (m_in.size() > kInitialBytes) {
      m_in.resize(kInitialBytes);
      m_in.shrink_to_fit();
    }
    return Cut::Partial;
  }
  if (Buffered() < PACKAGE_HEADER_SIZE) return Cut::Partial;
  if (Check() != PackageHeaderCheck::Ok) return Cut::Bad;
  return Buffered() < PackageLength(Front()) ? Cut::Partial : Cut::Whole;
}

void PackageFramer::PopFront() { m_begin += PackageLength(Front()); }

PackageHeaderCheck PackageFramer::Check() const { return CheckPackageHeader(m_in.data() + m_begin); }

DWORD PackageFramer::AnnouncedLength() const {
  return Buffered() >= PACKAGE_HEADER_SIZE ? PackageLength(m_in.data() + m_begin) : 0u;
}

}  // namespace merix_internal
