/*
 * Checks how a slider turns values and pointer positions into the offset of its knob, and what it
 * paints. A value is clamped, while a pointer out of reach is ignored.
 */
#include <gtest/gtest.h>
#include <ui/slider.h>

#include "control_pixels.h"
#include "fake_frame.h"

TEST(Slider, SetPosClampsTheValue) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UISlider> slider(frame->Add<UISlider>(1, 0, 0, 320, 18));
  struct Case {
    float value;
    float offset;
  } cases[] = {{200, 291.6f}, {180, 291.6f}, {-5, 0}, {50, 81}};
  for (const Case& c : cases) {
    slider->SetPos(c.value);
    EXPECT_FLOAT_EQ(slider->GetKnobOffset(), c.offset) << c.value;
  }
  frame->Destroy();
}

TEST(Slider, PressAndDragMoveTheKnobWithinReach) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UISlider> slider(frame->Add<UISlider>(1, 0, 0, 200, 18));
  slider->SetPos(10);
  slider->OnMouseMove(50, 5);  // not dragging
  EXPECT_FLOAT_EQ(slider->GetKnobOffset(), 16.2f);
  slider->OnLButtonDown(190, 5);  // w - 10: beyond the knob's reach
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_FLOAT_EQ(slider->GetKnobOffset(), 16.2f);
  struct Case {
    int x;
    float offset;
  } moves[] = {{60, 60}, {184, 184}, {185, 184}, {-1, 184}, {0, 0}};
  // The cases run on from one another. On this 200-wide slider 184 is the last x accepted; 185 and
  // -1 leave the knob where it was rather than moving it to an end.
  for (const Case& c : moves) {
    slider->OnMouseMove(c.x, 5);
    EXPECT_FLOAT_EQ(slider->GetKnobOffset(), c.offset) << c.x;
  }
  slider->OnLButtonUp(0, 5);
  slider->OnMouseMove(60, 5);
  EXPECT_FLOAT_EQ(slider->GetKnobOffset(), 0);
  frame->Destroy();
}

TEST(Slider, PaintsTheBarAndTheKnob) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UISlider> slider(frame->Add<UISlider>(1, 0, 0, 100, 18));
  slider->SetKnobImage(SolidStrip(18, 18, {0xffff0000}));
  slider->SetKnobOffset(40.7f);
  // Two rows taller than the slider, because the bar fills rows 5 to 18 and row 19 has to be seen
  // empty.
  UICanvas canvas(100, 20);
  slider->OnPaint(canvas);
  EXPECT_EQ(PixelAt(canvas, 10, 4), 0u);
  EXPECT_EQ(PixelAt(canvas, 10, 5), 0xff00b748);
  EXPECT_EQ(PixelAt(canvas, 10, 18), 0xff00b748);
  EXPECT_EQ(PixelAt(canvas, 10, 19), 0u);
  EXPECT_EQ(PixelAt(canvas, 39, 2), 0u);
  // The offset 40.7 is cut to 40, so the 18-wide knob covers columns 40 to 57.
  EXPECT_EQ(PixelAt(canvas, 40, 2), 0xffff0000);
  EXPECT_EQ(PixelAt(canvas, 57, 17), 0xffff0000);
  EXPECT_EQ(PixelAt(canvas, 58, 10), 0xff00b748);
  frame->Destroy();
}
