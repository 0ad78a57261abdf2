// Pixel memory: blocks of a huge page or more start on a huge-page boundary, and the last one
// let go of serves the next of its length.
#include <gtest/gtest.h>
#include <win/pixel_allocator.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t, win::PixelAllocator<uint32_t>>;

bool OnHugePage(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % win::kHugePageBytes == 0; }

TEST(PixelAllocator, BlocksOfAHugePageOrMoreStartOnItsBoundary) {
  if (!win::kHugePixelBlocks) GTEST_SKIP() << "the address checker keeps every block on its heap";
  struct Case {
    int width, height;
    bool huge;
  };
  for (const Case c : {Case{960, 620, true}, Case{1580, 970, true}, Case{512, 1024, true}, Case{1023, 512, false},
                       Case{16, 16, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Pixels pixels(static_cast<size_t>(c.width) * c.height);
    if (c.huge) {
      EXPECT_TRUE(OnHugePage(pixels.data()));  // a smaller block may land on one by chance
    }
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0; }));
    pixels.back() = 0xff336699;  // the whole length is there to write
  }
}

TEST(PixelAllocator, TheLastBlockLetGoOfServesTheNextOfItsLengthOnly) {
  if (!win::kHugePixelBlocks) GTEST_SKIP() << "the address checker keeps every block on its heap";
  constexpr size_t kWindow = 960 * 620, kOther = 984 * 644;
  const void* first;
  {
    Pixels picture(kWindow, 0xff336699);
    first = picture.data();
  }
  Pixels other(kOther);
  EXPECT_NE(other.data(), first) << "another length maps a block of its own";
  Pixels again(kWindow);
  EXPECT_EQ(again.data(), first);
  EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](uint32_t p) { return p == 0; }));
}

}  // namespace
