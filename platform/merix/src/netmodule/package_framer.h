// The cut of one connection's byte stream into whole packages. The buffer grows with the bytes
// that arrive, never ahead of them to a length a header merely announces, and gets back to its
// small size once a larger package has gone through: thousands of idle connections cost little.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <merix/package_header.h>
#include <win/types.h>

namespace merix_internal {

class PackageFramer {
 public:
  static constexpr size_t kInitialBytes = 1024;

  enum class Cut { Whole, Partial, Bad };

  PackageFramer() : m_in(kInitialBytes) {}

  // Where the next read may put its bytes; never empty. Call it once Next() says Partial.
  std::span<BYTE> Room();
  void Received(size_t count);

  // Whole: Front() is a package of PackageLength(Front()) bytes, to be dropped with PopFront().
  // Partial: more bytes are needed. Bad: the header at the front is broken (Check() says how).
  Cut Next();
  BYTE* Front() { return m_in.data() + m_begin; }
  void PopFront();
  PackageHeaderCheck Check() const;

  // Bytes of packages begun and not finished.
  size_t Buffered() const { return m_end - m_begin; }
  // The length the front header announces, 0 before a whole header is in.
  DWORD AnnouncedLength() const;
  size_t Capacity() const { return m_in.size(); }

 private:
  // Received bytes [m_begin, m_end).
  std::vector<BYTE> m_in;
  size_t m_begin = 0;
  size_t m_end = 0;
};

}  // namespace merix_internal
