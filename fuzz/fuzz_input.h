// What the fuzz targets share: a cursor over the fuzzer's bytes, requests with a header the server
// module would have let through, and the check that turns a broken promise into a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <win/types.h>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool Empty() const { return m_position == m_size; }
  // 0 once the bytes are used up.
  uint8_t Byte();
  uint32_t U32();
  // The next count bytes, fewer at the end.
  std::vector<BYTE> Take(size_t count);
  std::vector<BYTE> Rest() { return Take(m_size - m_position); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

// A request as the server module delivers it: a sound header announcing exactly header and body.
std::vector<BYTE> RequestPackage(DWORD command, DWORD sequence, const std::vector<BYTE>& body);

// Ends the run with the message when the promise does not hold: libFuzzer keeps the input.
void Promise(bool holds, const char* what);
