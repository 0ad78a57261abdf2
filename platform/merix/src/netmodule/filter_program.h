// Classic socket filters, the kind any process may put on its own sockets (the extended kind needs
// privileges a hub does not have), as the doors' two programs are written (door_filters.h). The
// kernel translates a classic program into its own instructions and charges their size against the
// socket's option memory, net.core.optmem_max: 20,480 bytes on Debian 12's kernel, 131,072 on
// newer ones. So what a program may hold follows from that memory, not from the classic limit of
// 4,096 instructions. An address costs one translated instruction here, and a run of neighbouring
// addresses two: they are compared as offsets from the list's lowest, which keeps the constants
// positive (a negative one costs the kernel a second instruction), and a match jumps to a shared
// exit.
#pragma once

#include <linux/filter.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace merix_internal {

class FilterProgram {
 public:
  // A filter is given the segment from its TCP header on; the IP header lies before it.
  static constexpr uint32_t kSourceAddress = static_cast<uint32_t>(SKF_NET_OFF) + 12;

  void Add(uint16_t code, uint32_t k) { m_code.push_back(BPF_STMT(code, k)); }
  void Jump(uint16_t code, uint32_t k, uint8_t ifTrue, uint8_t ifFalse) {
    m_code.push_back(BPF_JUMP(code, k, ifTrue, ifFalse));
  }
  // Sets the distance of the jump at the index, once its target is known.
  void Patch(size_t index, uint32_t k) { m_code[index].k = k; }
  // Compares the accumulator, an address in host order, with the addresses (host order, sorted,
  // none twice). The instruction added next is the one taken on a match; the one after it is where
  // a mismatch goes on. The accumulator is changed.
  void MatchAddresses(std::span<const uint32_t> sorted);

  size_t Size() const { return m_code.size(); }
  const std::vector<sock_filter>& Code() const { return m_code; }
  // What setsockopt takes, which only reads it.
  sock_fprog Program() const {
    return {static_cast<unsigned short>(m_code.size()), const_cast<sock_filter*>(m_code.data())};
  }

  // At most what the kernel charges for the program once translated: its instructions (each
  // classic one counted as the most it may become) and the program's own record.
  size_t KernelBytes() const;
  // The option memory a socket of this process's network namespace may hold
  // (/proc/sys/net/core/optmem_max); Debian 12's value when it cannot be read.
  static size_t OptionMemory();

 private:
  std::vector<sock_filter> m_code;
};

}  // namespace merix_internal
