#include "shell/frame_size.h"

#include <gtest/gtest.h>

namespace {

struct Placed {
  RECT workArea;
  RECT frame;
};

TEST(FrameSize, TheFrameIsCentredInTheWorkAreaWhereverItLies) {
  const Placed cases[] = {
      {{0, 0, 1920, 1040}, {560, 240, 1360, 800}},
      {{0, 0, 2560, 1400}, {490, 215, 2070, 1185}},    // wider than 1920: the large frame
      {{960, 0, 1920, 1080}, {1040, 260, 1840, 820}},  // the right half of a screen
      {{100, 50, 700, 450}, {100, 50, 900, 610}},      // smaller than the frame: from its corner
  };
  for (const Placed& c : cases) {
    const RECT frame = MainFrameRect(c.workArea);
    EXPECT_EQ(frame.left, c.frame.left) << c.workArea.left << "," << c.workArea.right;
    EXPECT_EQ(frame.top, c.frame.top) << c.workArea.left << "," << c.workArea.right;
    EXPECT_EQ(frame.right, c.frame.right) << c.workArea.left << "," << c.workArea.right;
    EXPECT_EQ(frame.bottom, c.frame.bottom) << c.workArea.left << "," << c.workArea.right;
  }
}

}  // namespace
