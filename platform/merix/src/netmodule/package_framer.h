// The cut of one connection's byte stream into whole packages. A read with nothing left over
// from the last one goes into the loop thread's scratch buffer, which the cache holds, and its
// whole packages are cut where they lie; only the start of a package still arriving moves into
// the connection's own buffer. That buffer grows with the bytes that arrive, never ahead of them
// to a length a header merely announces, and is given back once the package is through:
// thousands of idle connections cost nothing here.
#pragma once

#include <cstddef>
#include <span>

#include <merix/package_header.h>
#include <win/types.h>

#include "byte_buffer.h"

namespace merix_internal {

class PackageFramer {
 public:
  static constexpr size_t kInitialBytes = 1024;
  static constexpr size_t kScratchBytes = 64 * 1024;

  enum class Cut { Whole, Partial, Bad };

  // Where the next read may put its bytes; never empty. Call it once Next() says Partial. The
  // bytes may lie in the thread's scratch buffer: everything up to the Next() that says Partial
  // (or Clear()) happens on this thread, with no other framer's read in between.
  std::span<BYTE> Room();
  void Received(size_t count);

  // Whole: Front() is a package of PackageLength(Front()) bytes, to be dropped with PopFront().
  // Partial: more bytes are needed. Bad: the header at the front is broken (Check() says how).
  Cut Next();
  BYTE* Front() { return m_data + m_begin; }
  void PopFront();
  PackageHeaderCheck Check() const;
  // Moves what is buffered out of the thread's scratch buffer, for a connection that stops
  // reading with whole packages unhandled.
  void Keep();
  // Drops what is buffered, once the connection ends.
  void Clear();

  // Bytes of packages begun and not finished.
  size_t Buffered() const { return m_end - m_begin; }
  // The length the front header announces, 0 before a whole header is in.
  DWORD AnnouncedLength() const;
  // The memory of the connection's own buffer.
  size_t Capacity() const { return m_own.capacity(); }

 private:
  bool InScratch() const { return m_data != m_own.data(); }
  // Moves what is buffered from the scratch buffer into the own buffer.
  void KeepRest();

  ByteBuffer m_own;
  // Received bytes [m_begin, m_end) of m_data, which holds m_size bytes: the own or the scratch buffer.
  BYTE* m_data = nullptr;
  size_t m_size = 0;
  size_t m_begin = 0;
  size_t m_end = 0;
};

}  // namespace merix_internal
