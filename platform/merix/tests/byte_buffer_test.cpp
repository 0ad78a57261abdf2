/*
 * Checks a growable byte buffer against plain vectors holding the same bytes, through appending,
 * resizing, swapping and releasing. Sizes run from 10 bytes to well over a megabyte, so the
 * storage has to move while it holds data. Contents are compared after each such step, not just
 * sizes.
 */
#include "byte_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using merix_internal::ByteBuffer;

namespace {

// The i * 31 part alone repeats every 256 bytes; i / 4093 breaks that, so a block copied from one
// page (4096 bytes) too far still differs from what is expected.
std::vector<BYTE> Pattern(size_t count, BYTE seed) {
  std::vector<BYTE> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(seed + i * 31 + i / 4093);
  return bytes;
}

// The bytes survive every move of the buffer: within the heap, from the heap into a mapping of
// its own, and between mappings.
TEST(ByteBufferTest, AppendedBytesSurviveEveryGrowth) {
  ByteBuffer buffer;
  std::vector<BYTE> expected;
  for (const size_t piece : {100, 4000, 30000, 40000, 300000, 1000000}) {
    const std::vector<BYTE> bytes = Pattern(piece, static_cast<BYTE>(piece));
    buffer.append(bytes.data(), bytes.size());
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    ASSERT_EQ(buffer.size(), expected.size());
    ASSERT_GE(buffer.capacity(), buffer.size());
    // Reads expected.size() bytes from the buffer, hence the asserts on size and capacity before
    // it.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.data())) << "after " << piece;
  }
}

TEST(ByteBufferTest, ResizeGrowsToTheSizeAskedAndKeepsTheBytes) {
  ByteBuffer buffer;
  buffer.resize(1024);
  EXPECT_EQ(buffer.capacity(), 1024u);
  const std::vector<BYTE> bytes = Pattern(1024, 7);
  std::copy(bytes.begin(), bytes.end(), buffer.data());
  buffer.resize(512 * 1024);
  EXPECT_EQ(buffer.capacity(), 512 * 1024u);  // whole pages already
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.data()));
}

TEST(ByteBufferTest, ReleaseGivesTheMemoryBackAndSwapExchangesWholeBuffers) {
  ByteBuffer small, large;
  const std::vector<BYTE> a = Pattern(10, 1), b = Pattern(200000, 2);
  small.append(a.data(), a.size());
  large.append(b.data(), b.size());
  small.swap(large);
  ASSERT_EQ(small.size(), b.size());
  EXPECT_TRUE(std::equal(b.begin(), b.end(), small.data()));
  ASSERT_EQ(large.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), large.data()));
  // After the swap this is the 200000-byte storage, so the large buffer is the one released.
  small.Release();
  EXPECT_EQ(small.size(), 0u);
  EXPECT_EQ(small.capacity(), 0u);
  small.append(a.data(), a.size());  // usable again
  EXPECT_TRUE(std::equal(a.begin(), a.end(), small.data()));
}

}  // namespace
