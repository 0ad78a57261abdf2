// A reference cut of a whole byte stream into packages, done at once: the framing targets hold
// their cut of the same stream, fed in reads of the fuzzer's sizes, against it.
#pragma once

#include <cstddef>
#include <vector>

#include <win/types.h>

struct StreamCut {
  std::vector<std::vector<BYTE>> packages;
  bool bad = false;  // a header that starts no package or announces more than maxLength
  size_t rest = 0;   // bytes of an unfinished package at the end
};

StreamCut CutWholeStream(const std::vector<BYTE>& stream, DWORD maxLength);

// The same packages, the same verdict on a broken header and the same unfinished rest.
void PromiseSameCut(const StreamCut& got, const StreamCut& expected);
