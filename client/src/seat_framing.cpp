/*
 * Gathers stream bytes at the front of one buffer and hands out a copy of each package once its
 * announced length has arrived.
 */
#include "seat_framing.h"

#include <cstring>

#include <merix/package_header.h>

namespace merix {

SeatFramer::SeatFramer() : m_buffer(new BYTE[SEAT_LINK_BUFFER]) {}

std::span<BYTE> SeatFramer::Room() { return {m_buffer.get() + m_held, SEAT_LINK_BUFFER - m_held}; }

bool SeatFramer::Received(size_t count, const Deliver& deliver) {
  m_held += static_cast<DWORD>(count);
  while (m_held >= PACKAGE_HEADER_SIZE) {
    if (CheckPackageHeader(m_buffer.get(), SEAT_LINK_BUFFER) != PackageHeaderCheck::Ok) {
      m_held = 0;
      return false;
    }
    const DWORD length = PackageLength(m_buffer.get());
    if (m_held < length) break;
    BYTE* copy = new BYTE[length];
    std::memcpy(copy, m_buffer.get(), length);
    // The package is taken off before deliver runs, so stopping there loses nothing: of 100 held
    // bytes, a package of 60 leaves 40.
    m_held -= length;
    std::memmove(m_buffer.get(), m_buffer.get() + length, m_held);
    if (!deliver(copy, length)) break;
  }
  return true;
}

}  // namespace merix
