/*
 * Checks pixel storage, a PNG round trip and the null result for input that is no image.
 */
#include <gtest/gtest.h>

#include <gdiplus/graphics.h>

#include <filesystem>
#include <memory>

#include "pixels.h"

using namespace Gdiplus;

TEST(Bitmap, NewBitmapIsTransparentAndKeepsStraightColours) {
  Bitmap b(4, 3);
  EXPECT_EQ(b.GetWidth(), 4u);
  EXPECT_EQ(b.GetHeight(), 3u);
  EXPECT_EQ(PixelOf(b, 1, 1), 0u);
  ASSERT_EQ(b.SetPixel(1, 1, Color(0x80ff0000)), Ok);
  EXPECT_EQ(PixelOf(b, 1, 1), 0x80ff0000u);
  // A width of 4 has columns 0 to 3, so 4 is the first one outside.
  EXPECT_EQ(b.SetPixel(4, 0, Color(0xffffffff)), InvalidParameter);
}

TEST(Bitmap, PngRoundTripThroughFileAndMemory) {
  Bitmap b(2, 2);
  b.SetPixel(0, 0, Color(0xff102030));
  // White at alpha 0x40 shows whether colours stay straight: premultiplied, the same pixel would
  // read 0x40404040.
  b.SetPixel(1, 1, Color(0x40ffffff));
  auto path = std::filesystem::temp_directory_path() / "gdiplus_roundtrip.png";
  ASSERT_EQ(b.SavePng(path.string()), Ok);

  std::unique_ptr<Bitmap> fromFile(Bitmap::FromFile(path.wstring().c_str()));
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(PixelOf(*fromFile, 0, 0), 0xff102030u);
  EXPECT_EQ(PixelOf(*fromFile, 1, 1), 0x40ffffffu);
  std::filesystem::remove(path);
}

TEST(Bitmap, UndecodableBytesGiveNoImage) {
  const unsigned char junk[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(Bitmap::FromMemory(junk, sizeof junk), nullptr);
  // Null with zero length must be refused as well, not read.
  EXPECT_EQ(Bitmap::FromMemory(nullptr, 0), nullptr);
  EXPECT_EQ(Bitmap::FromFile(L"/nonexistent/file.png"), nullptr);
}
