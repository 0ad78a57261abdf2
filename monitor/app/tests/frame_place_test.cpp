// Where the console's windows stand: the main frame's size by the work area's width (800 x 560, or
// 1580 x 970 past 1920 pixels), centred in the work area, and the logon dialog centred inside
// the rectangle the frame will take.
#include <shell/logon_dlg.h>

#include <ui/frame_place.h>
#include <win/display.h>
#include <win/system.h>

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
  RECT workArea;
  RECT frame;
  POINT logon;  // the logon dialog's top-left
};

// Odd differences round down; a work area smaller than the frame holds it at its top-left corner;
// a work area that does not start at the screen's corner keeps the frame inside it.
const PlaceCase kPlaces[] = {
    {{0, 0, 1920, 1040}, {560, 240, 1360, 800}, {750, 385}},
    {{0, 0, 1921, 1040}, {170, 35, 1750, 1005}, {750, 385}},
    {{0, 0, 1921, 1041}, {170, 35, 1750, 1005}, {750, 385}},
    {{0, 0, 2560, 1400}, {490, 215, 2070, 1185}, {1070, 565}},
    {{0, 0, 1025, 769}, {112, 104, 912, 664}, {302, 249}},
    {{0, 0, 639, 479}, {0, 0, 800, 560}, {190, 145}},
    {{960, 0, 1920, 1080}, {1040, 260, 1840, 820}, {1230, 405}},  // the right half of a screen
    {{100, 50, 700, 450}, {100, 50, 900, 610}, {290, 195}},       // smaller than the frame: from its corner
};

class FramePlace : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_usual, 0);
  }
  void TearDown() override { win::SetWorkArea(m_usual); }

 private:
  RECT m_usual{};
};

TEST_F(FramePlace, TheFrameTakesItsSizeFromTheWorkAreasWidthAndStandsCentred) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(testing::Message() << c.workArea.right << " x " << c.workArea.bottom);
    const RECT frame = MainFrameRect(c.workArea);
    EXPECT_EQ(frame.left, c.frame.left);
    EXPECT_EQ(frame.top, c.frame.top);
    EXPECT_EQ(frame.right, c.frame.right);
    EXPECT_EQ(frame.bottom, c.frame.bottom);
  }
}

TEST_F(FramePlace, TheLogonDialogStandsCentredInTheFramesRectangle) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(testing::Message() << c.workArea.right << " x " << c.workArea.bottom);
    win::SetWorkArea(c.workArea);
    const RECT dialog = CenteredInMainFrame(LogonDlg::kWidth, LogonDlg::kHeight);
    EXPECT_EQ(dialog.left, c.logon.x);
    EXPECT_EQ(dialog.top, c.logon.y);
    EXPECT_EQ(dialog.right - dialog.left, 420);
    EXPECT_EQ(dialog.bottom - dialog.top, 270);
  }
}

}  // namespace
