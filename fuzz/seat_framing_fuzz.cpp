// The seat link's cut of the voice service's byte stream into packages, fed in reads of the
// fuzzer's sizes, against a reference cut of the whole stream at once: the same packages in
// order, the same verdict on a broken header or one announcing more than the seat's buffer, the
// same unfinished rest, and always room for the next read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "seat_framing.h"
#include "stream_cut.h"

using merix::SEAT_LINK_BUFFER;
using merix::SeatFramer;

namespace {

StreamCut SeatFramerCut(SeatFramer& framer, const std::vector<BYTE>& stream, const std::vector<BYTE>& readSizes) {
  StreamCut cut;
  const SeatFramer::Deliver keep = [&](BYTE* package, DWORD length) {
    cut.packages.emplace_back(package, package + length);
    delete[] package;
    return true;
  };
  size_t fed = 0;
  for (size_t read = 0; fed < stream.size(); ++read) {
    const std::span<BYTE> room = framer.Room();
    Promise(!room.empty(), "there is always room for the next read");
    const size_t wanted = readSizes.empty() ? stream.size() : 1 + readSizes[read % readSizes.size()] * 64u;
    const size_t count = std::min({room.size(), stream.size() - fed, wanted});
    std::memcpy(room.data(), stream.data() + fed, count);
    fed += count;
    if (!framer.Received(count, keep)) {
      Promise(framer.Held() == 0, "a broken stream leaves nothing held");
      cut.bad = true;
      return cut;
    }
    Promise(framer.Held() < SEAT_LINK_BUFFER, "no whole package stays held");
  }
  cut.rest = framer.Held();
  return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SeatFramer framer;  // one buffer for every run, as the link keeps one for every connection
  framer.Reset();
  FuzzInput input(data, size);
  const std::vector<BYTE> readSizes = input.Take(input.Byte() % 8);
  const std::vector<BYTE> stream = input.Rest();
  PromiseSameCut(SeatFramerCut(framer, stream, readSizes), CutWholeStream(stream, SEAT_LINK_BUFFER));
  return 0;
}
