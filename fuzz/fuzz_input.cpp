/*
 * Hands out the fuzzer's bytes front to back through one shared position, and builds requests and
 * checks from them.
 */
#include "fuzz_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <net/package.h>

uint8_t FuzzInput::Byte() { return Empty() ? 0 : m_data[m_position++]; }

uint32_t FuzzInput::U32() {
  uint32_t value = 0;
  // Lowest byte first: 01 02 00 00 gives 0x0201, or 513. Bytes past the end count as 0.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
  return value;
}

std::vector<BYTE> FuzzInput::Take(size_t count) {
  count = std::min(count, m_size - m_position);
  std::vector<BYTE> bytes(m_data + m_position, m_data + m_position + count);
  m_position += count;
  return bytes;
}

std::vector<BYTE> RequestPackage(DWORD command, DWORD sequence, const std::vector<BYTE>& body) {
  // A body too long for one package is cut here, and WriteBytes below then takes only what fits
  // after the header.
  const size_t length = std::min<size_t>(PACKAGE_HEADER_SIZE + body.size(), PACKAGE_MAX_LENGTH);
  std::vector<BYTE> bytes(length);
  package request;
  request.Init(bytes.data(), static_cast<DWORD>(length), command, sequence);
  request.WriteBytes(body.data(), static_cast<DWORD>(length - PACKAGE_HEADER_SIZE));
  return bytes;
}

void Promise(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}
