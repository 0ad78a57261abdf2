/*
 * Checks how a framer cuts a byte stream into packages, by playing the socket's part. Feed copies
 * bytes into the room the framer offers, reports the count, then takes whole packages off the
 * front until no other is ready. The tests vary the read size, the announced length, the header
 * and the turns of two framers, and compare what is cut byte for byte with what was built.
 */
#include "package_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using merix_internal::PackageFramer;

namespace {

std::vector<BYTE> Header(DWORD magic, DWORD length) {
  const PackageHeader header{magic, length, 0xA013, 7, PACKAGE_VERSION, 0, {}};
  std::vector<BYTE> bytes(sizeof header);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

std::vector<BYTE> Package(DWORD length) {
  std::vector<BYTE> bytes = Header(PACKAGE_MAGIC, length);
  // Each body byte is its own offset modulo 256, so a package cut a few bytes off fails the
  // comparison.
  for (DWORD i = PACKAGE_HEADER_SIZE; i < length; ++i) bytes.push_back(static_cast<BYTE>(i));
  return bytes;
}

// Feeds the bytes in reads of at most step bytes; returns the whole packages cut.
std::vector<std::vector<BYTE>> Feed(PackageFramer& framer, const std::vector<BYTE>& bytes, size_t step) {
  std::vector<std::vector<BYTE>> packages;
  // Both step and the room must be above zero, or count is 0 and this loop never ends.
  for (size_t fed = 0; fed < bytes.size();) {
    const std::span<BYTE> room = framer.Room();
    const size_t count = std::min({room.size(), step, bytes.size() - fed});
    std::memcpy(room.data(), bytes.data() + fed, count);
    framer.Received(count);
    fed += count;
    // One read can finish several packages, so Next is asked again after each; the bytes are
    // copied out before PopFront drops them.
    while (framer.Next() == PackageFramer::Cut::Whole) {
      packages.emplace_back(framer.Front(), framer.Front() + PackageLength(framer.Front()));
      framer.PopFront();
    }
  }
  return packages;
}

}  // namespace

TEST(PackageFramer, CutsPackagesWhateverTheReads) {
  std::vector<BYTE> stream = Package(40);
  const std::vector<BYTE> large = Package(5000);
  stream.insert(stream.end(), large.begin(), large.end());
  // Given room enough, a read of 7 straddles the boundary at byte 40 (35 to 41), one of 40 ends on
  // it, and 65536 covers all 5040 bytes.
  for (size_t step : {size_t{1}, size_t{7}, size_t{40}, size_t{65536}}) {
    PackageFramer framer;
    const auto packages = Feed(framer, stream, step);
    ASSERT_EQ(packages.size(), 2u) << step;
    EXPECT_EQ(packages[0], Package(40));
    EXPECT_EQ(packages[1], large);
    EXPECT_EQ(framer.Buffered(), 0u);
    EXPECT_EQ(framer.Next(), PackageFramer::Cut::Partial);
    EXPECT_EQ(framer.Capacity(), 0u) << "an idle connection holds no buffer";
  }
}

TEST(PackageFramer, GrowsWithTheBytesNotWithTheAnnouncedLength) {
  PackageFramer framer;
  std::vector<BYTE> promise = Package(PACKAGE_MAX_LENGTH);
  // The header still announces the maximum, but only 3000 bytes arrive, and the buffer may grow to
  // 4096 at most.
  promise.resize(3000);
  Feed(framer, promise, 65536);
  EXPECT_EQ(framer.Next(), PackageFramer::Cut::Partial);
  EXPECT_EQ(framer.Buffered(), 3000u);
  EXPECT_EQ(framer.AnnouncedLength(), PACKAGE_MAX_LENGTH);
  EXPECT_LE(framer.Capacity(), 4096u);
}

TEST(PackageFramer, BrokenHeadersAreToldApart) {
  const struct {
    std::vector<BYTE> header;
    PackageHeaderCheck check;
  } cases[] = {
      {Header(0x20544547, 40), PackageHeaderCheck::BadMagic},
      {Header(PACKAGE_MAGIC, 39), PackageHeaderCheck::TooShort},
      {Header(PACKAGE_MAGIC, PACKAGE_MAX_LENGTH + 1), PackageHeaderCheck::TooLong},
  };
  for (const auto& c : cases) {
    PackageFramer framer;
    std::vector<BYTE> stream = Package(40);
    stream.insert(stream.end(), c.header.begin(), c.header.end());
    // The good package in front is still cut; the broken header ends the cutting, and asking Next
    // again gives the same answer.
    EXPECT_EQ(Feed(framer, stream, 65536).size(), 1u);
    EXPECT_EQ(framer.Next(), PackageFramer::Cut::Bad);
    EXPECT_EQ(framer.Check(), c.check);
  }
}

// Connections of one loop read through the same scratch buffer in turn.
TEST(PackageFramer, APackageBegunSurvivesTheReadsOfOtherConnections) {
  // The half package starts at offset 200 of a's read and b's package at offset 0 of its own, so
  // bytes of b left over a's would not match.
  const std::vector<BYTE> first = Package(300), second = Package(200);
  std::vector<BYTE> firstHalf(first.begin(), first.begin() + 150);
  firstHalf.insert(firstHalf.begin(), second.begin(), second.end());  // a whole package, then half of one
  PackageFramer a, b;
  ASSERT_EQ(Feed(a, firstHalf, 65536).size(), 1u);
  EXPECT_EQ(a.Buffered(), 150u);
  EXPECT_EQ(Feed(b, first, 65536).size(), 1u);
  const auto rest = Feed(a, std::vector<BYTE>(first.begin() + 150, first.end()), 65536);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0], first);
}
