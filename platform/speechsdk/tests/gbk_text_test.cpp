#include <speechsdk/gbk_text.h>

#include <gtest/gtest.h>

TEST(GbkText, RoundTripsChineseText) {
  const std::string utf8 = "三号机呼叫网管";
  const auto gbk_bytes = gbk::FromUtf8(utf8);
  ASSERT_TRUE(gbk_bytes);
  EXPECT_EQ(gbk_bytes->size(), 14u);  // two bytes a character
  EXPECT_EQ(gbk::ToUtf8(*gbk_bytes), utf8);
}

TEST(GbkText, RefusesBytesThatAreNotText) {
  EXPECT_FALSE(gbk::ToUtf8(std::string("\x81", 1)));        // lead byte without its trail
  EXPECT_FALSE(gbk::FromUtf8(std::string("\xff\xfe", 2)));  // not UTF-8
}
