/*
 * Cuts a complete stream by walking from header to header, and compares two such cuts.
 */
#include "stream_cut.h"

#include <merix/package_header.h>

#include "fuzz_input.h"

StreamCut CutWholeStream(const std::vector<BYTE>& stream, DWORD maxLength) {
  StreamCut cut;
  size_t at = 0;
  // at never passes the end of the stream, so the subtraction cannot wrap.
  while (stream.size() - at >= PACKAGE_HEADER_SIZE) {
    if (CheckPackageHeader(stream.data() + at, maxLength) != PackageHeaderCheck::Ok) {
      cut.bad = true;
      return cut;
    }
    const size_t length = PackageLength(stream.data() + at);
    // The header is sound but its package is incomplete, so header and partial body both count as
    // rest.
    if (stream.size() - at < length) break;
    cut.packages.emplace_back(stream.begin() + at, stream.begin() + at + length);
    at += length;
  }
  cut.rest = stream.size() - at;
  return cut;
}

void PromiseSameCut(const StreamCut& got, const StreamCut& expected) {
  Promise(got.packages == expected.packages, "the same packages as the reference cut");
  Promise(got.bad == expected.bad, "the same verdict on a broken header");
  // After a bad header the reference returns before setting rest, so there is nothing to compare.
  Promise(got.bad || got.rest == expected.rest, "the same unfinished rest");
}
