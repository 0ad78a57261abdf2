#include "filter_program.h"

#include <fstream>

namespace merix_internal {
namespace {

// A conditional jump reaches at most 255 instructions on: the matches of a stretch of comparisons
// meet at an exit right after it, which jumps on to the match.
constexpr size_t kStretchInstructions = 254;

// The kernel's record of a program before its instructions, and the instructions it adds around
// the translated ones, at most.
constexpr size_t kProgramRecordBytes = 256;
constexpr size_t kAddedInstructions = 8;
constexpr size_t kTranslatedBytes = 8;

constexpr size_t kDebian12OptionMemory = 20480;

// The most instructions the kernel makes of one classic instruction.
size_t TranslatedAtMost(const sock_filter& instruction) {
  const uint16_t code = instruction.code;
  switch (BPF_CLASS(code)) {
    case BPF_RET:
      return 2;
    case BPF_JMP: {
      if (BPF_OP(code) == BPF_JA) return 1;
      const bool negative = BPF_SRC(code) == BPF_K && static_cast<int32_t>(instruction.k) < 0;
      return (instruction.jt != 0 && instruction.jf != 0 ? 2 : 1) + (negative ? 1 : 0);
    }
    case BPF_LD:
    case BPF_LDX:
      // A load from the segment calls into the kernel, with checks around the call.
      return BPF_MODE(code) == BPF_ABS || BPF_MODE(code) == BPF_IND || BPF_MODE(code) == BPF_MSH ? 16 : 2;
    default:
      return 3;
  }
}

}  // namespace

void FilterProgram::MatchAddresses(std::span<const uint32_t> sorted) {
  if (sorted.empty()) {
    Add(BPF_JMP | BPF_JA, 1);  // nothing matches
    return;
  }
  // Runs of three or more neighbouring addresses, as a crowd holding a stretch of the subnet has,
  // cost two comparisons each.
  struct Test {
    uint32_t low, high;
    size_t Instructions() const { return high - low >= 2 ? 2 : high - low + 1; }
  };
  const uint32_t lowest = sorted.front();
  std::vector<Test> tests;
  for (const uint32_t ipv4 : sorted) {
    const uint32_t offset = ipv4 - lowest;
    if (!tests.empty() && tests.back().high + 1 == offset)
      tests.back().high = offset;
    else
      tests.push_back({offset, offset});
  }
  Add(BPF_ALU | BPF_SUB | BPF_K, lowest);
  std::vector<size_t> exits;  // of the stretches but the last, each jumping on to the match
  for (size_t first = 0; first < tests.size();) {
    size_t last = first, instructions = 0;
    while (last < tests.size() && instructions + tests[last].Instructions() <= kStretchInstructions)
      instructions += tests[last++].Instructions();
    // Each comparison that matches jumps to the instruction after the stretch's closing jump.
    const size_t end = m_code.size() + instructions;
    const auto toEnd = [&] { return static_cast<uint8_t>(end - m_code.size()); };
    for (size_t i = first; i < last; ++i) {
      const Test& test = tests[i];
      if (test.high - test.low >= 2) {
        Jump(BPF_JMP | BPF_JGT | BPF_K, test.high, 1, 0);
        Jump(BPF_JMP | BPF_JGE | BPF_K, test.low, toEnd(), 0);
      } else {
        for (uint32_t offset = test.low; offset <= test.high; ++offset)
          Jump(BPF_JMP | BPF_JEQ | BPF_K, offset, toEnd(), 0);
      }
    }
    Add(BPF_JMP | BPF_JA, 1);  // past the exit: the next stretch, or the mismatch
    first = last;
    if (first < tests.size()) {
      exits.push_back(m_code.size());
      Add(BPF_JMP | BPF_JA, 0);
    }
  }
  for (const size_t exit : exits) m_code[exit].k = static_cast<uint32_t>(m_code.size() - exit - 1);
}

size_t FilterProgram::KernelBytes() const {
  size_t translated = kAddedInstructions;
  for (const sock_filter& instruction : m_code) translated += TranslatedAtMost(instruction);
  return kProgramRecordBytes + kTranslatedBytes * translated;
}

size_t FilterProgram::OptionMemory() {
  std::ifstream file("/proc/sys/net/core/optmem_max");
  size_t bytes = 0;
  return file >> bytes && bytes > 0 ? bytes : kDebian12OptionMemory;
}

}  // namespace merix_internal
