// What the classic socket filters on the doors are written with (syn_gate.h, crowd_doors.h).
#pragma once

#include <linux/filter.h>

#include <cstdint>

namespace merix_internal::filter_code {

// A filter is given the segment from its TCP header on; the IP header lies before it.
constexpr uint32_t kSourceAddress = static_cast<uint32_t>(SKF_NET_OFF) + 12;

inline sock_filter Statement(uint16_t code, uint32_t k) { return BPF_STMT(code, k); }
inline sock_filter Jump(uint16_t code, uint32_t k, uint8_t ifTrue, uint8_t ifFalse) {
  return BPF_JUMP(code, k, ifTrue, ifFalse);
}

}  // namespace merix_internal::filter_code
