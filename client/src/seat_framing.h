// The seat link's cut of the service's byte stream into packages, in one fixed buffer: whole
// packages leave in order, the start of the next one stays until its rest arrives. A header that
// does not start a package, or announces more than the buffer holds, breaks the framing for good:
// the stream has no mark to find the next package by, so the link is made anew.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include <win/types.h>

namespace merix {

// The largest package the receive buffer can hold; a header announcing more breaks the link.
constexpr DWORD SEAT_LINK_BUFFER = 0x40000;

class SeatFramer {
 public:
  // Takes a new[] copy of one whole package, which it owns; false stops the cut for now (the
  // rest stays held).
  using Deliver = std::function<bool(BYTE* package, DWORD length)>;

  SeatFramer();

  // Where the next read goes; never empty while the framing holds.
  std::span<BYTE> Room();
  // Takes in count bytes written to Room and hands out every whole package; false when the framing
  // broke (then nothing is held).
  bool Received(size_t count, const Deliver& deliver);
  // Bytes of a package not yet whole.
  DWORD Held() const { return m_held; }
  void Reset() { m_held = 0; }

 private:
  std::unique_ptr<BYTE[]> m_buffer;
  DWORD m_held = 0;
};

}  // namespace merix
