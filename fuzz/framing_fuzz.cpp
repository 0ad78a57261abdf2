// The server module's cut of a byte stream into packages, fed in reads of the fuzzer's sizes,
// against a reference cut of the whole stream at once: the same packages, the same verdict on a
// broken header, and a buffer that never runs ahead of the bytes received.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "package_framer.h"
#include "stream_cut.h"

using merix_internal::PackageFramer;

namespace {

StreamCut FramerCut(const std::vector<BYTE>& stream, const std::vector<BYTE>& readSizes) {
  StreamCut cut;
  PackageFramer framer;
  size_t fed = 0;
  for (size_t read = 0;; ++read) {
    PackageFramer::Cut next;
    while ((next = framer.Next()) == PackageFramer::Cut::Whole) {
      cut.packages.emplace_back(framer.Front(), framer.Front() + PackageLength(framer.Front()));
      framer.PopFront();
    }
    if (next == PackageFramer::Cut::Bad) {
      cut.bad = true;
      return cut;
    }
    if (fed == stream.size()) break;
    const std::span<BYTE> room = framer.Room();
    Promise(!room.empty(), "there is always room for the next read");
    const size_t wanted = readSizes.empty() ? 1 : 1 + readSizes[read % readSizes.size()] * 64u;
    const size_t count = std::min({room.size(), stream.size() - fed, wanted});
    std::memcpy(room.data(), stream.data() + fed, count);
    framer.Received(count);
    fed += count;
    Promise(framer.Capacity() <= std::max(PackageFramer::kInitialBytes, 2 * fed),
            "the buffer grows with the bytes received, not with an announced length");
  }
  cut.rest = framer.Buffered();
  return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const std::vector<BYTE> readSizes = input.Take(input.Byte() % 8);
  const std::vector<BYTE> stream = input.Rest();
  PromiseSameCut(FramerCut(stream, readSizes), CutWholeStream(stream, PACKAGE_MAX_LENGTH));
  return 0;
}
