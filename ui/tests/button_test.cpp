/*
 * Checks labels and buttons by calling their mouse and paint handlers directly, with a fake frame
 * as the root and an off-screen canvas to read pixels from. Delegates bound to a ButtonOwner count
 * clicks and presses, and the frame counts repaint requests. The tests end by destroying the
 * frame, which breaks the references that parents and children hold to each other.
 */
#include <gtest/gtest.h>
#include <ui/flat_button.h>
#include <ui/image_button.h>
#include <ui/label.h>
#include <win/input.h>

#include <functional>
#include <string>
#include <vector>

#include "control_pixels.h"
#include "fake_frame.h"

namespace {

constexpr Gdiplus::ARGB kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kGrey = 0xff808080;

// Counts the calls of the delegates it hands out.
struct ButtonOwner {
  void Click() { ++clicks; }
  void Press() { ++presses; }
  void PressId(int id) { pressedIds.push_back(id); }
  int clicks = 0;
  int presses = 0;
  std::vector<int> pressedIds;
};

UIRefPtr<FakeFrame> Frame() { return UIRefPtr<FakeFrame>(new FakeFrame); }

}  // namespace

TEST(Label, EmptyTextDrawsNothingAndADisabledParentGreysTheText) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UIView> panel(frame->Add<UIView>(1, 0, 0, 120, 30));
  UIRefPtr<UILable> label(panel->Add<UILable>(2, 0, 0, 120, 30));
  UICanvas empty(120, 30);
  label->OnPaint(empty);
  // A red channel ends at 255, so 256 is the answer for a canvas on which nothing was drawn.
  EXPECT_EQ(DarkestRed(empty, 0, 0, 120, 30), 256);

  label->SetText(L"Hello");
  // An exact 1 also shows that adding the two views asked for no repaint; UIView's constructor
  // asks only when the tree already has a window.
  EXPECT_EQ(frame->invalidations, 1);
  UICanvas enabled(120, 30);
  label->OnPaint(enabled);
  EXPECT_EQ(DarkestRed(enabled, 0, 0, 120, 30), 0);
  EXPECT_EQ(DarkestRed(enabled, 0, 0, 3, 30), 0) << "left aligned";

  // Only the panel is disabled; the label's own flag stays on, so the grey must come from looking
  // at its parents.
  panel->SetEnabled(false);
  UICanvas disabled(120, 30);
  disabled.FillRect(0xffffffff, 0, 0, 120, 30);  // full-coverage pixels then read back exactly
  label->OnPaint(disabled);
  EXPECT_EQ(DarkestRed(disabled, 0, 0, 120, 30), 0x85);
  frame->Destroy();
}

TEST(Label, ClickNeedsAPressAndAReleaseInside) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UILableEx> label(frame->Add<UILableEx>(1, 0, 0, 50, 20));
  ButtonOwner owner;
  label->SetClickDelegate(UIDelegate<>(&owner, &ButtonOwner::Click));
  label->OnLButtonUp(5, 5);  // no press before it
  label->OnLButtonDown(5, 5);
  label->OnLButtonUp(50, 5);  // x = width is outside
  EXPECT_EQ(owner.clicks, 0);
  EXPECT_FALSE(label->IsPressed());
  label->OnLButtonDown(5, 5);
  // The last pixel inside a label of 50 by 20, the counterpart of the release at x 50 above.
  label->OnLButtonUp(49, 19);
  EXPECT_EQ(owner.clicks, 1);
  frame->Destroy();
}

TEST(Button, MouseStatesAndClicks) {
  struct Case {
    const char* name;
    std::function<UIRefPtr<UIStateButton>(const UIRefPtr<UIView>&)> make;
    int stateAfterClick;
  } cases[] = {
      {"flat", [](const UIRefPtr<UIView>& p) { return p->Add<UIFlatButton>(1, L"Go", 0, 0, 40, 20); }, 1},
      {"charge", [](const UIRefPtr<UIView>& p) { return p->Add<UIFlatButtonForCharge>(1, L"10", 0, 0, 40, 20); }, 1},
      {"button3",
       [](const UIRefPtr<UIView>& p) {
         // The strip buttons are given no size of their own, so the 40 by 20 checked below has to
         // come from one cell of the strip.
         return p->Add<UIButton3>(1, 0, 0, SolidStrip(40, 20, {kRed, kGreen, kBlue}));
       },
       0},
      {"button4",
       [](const UIRefPtr<UIView>& p) {
         return p->Add<UIButton4>(1, 0, 0, SolidStrip(40, 20, {kRed, kGreen, kBlue, kGrey}));
       },
       0},
  };
  // Each kind of button gets its own frame and owner, so no state or click count carries over to
  // the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIRefPtr<FakeFrame> frame = Frame();
    UIRefPtr<UIStateButton> button(c.make(UIRefPtr<UIView>(frame.get())));
    ASSERT_EQ((UIRect{button->GetX(), button->GetY(), button->GetWidth(), button->GetHeight()}),
              (UIRect{0, 0, 40, 20}));
    ButtonOwner owner;
    button->SetClickDelegate(UIDelegate<>(&owner, &ButtonOwner::Click));

    button->OnMouseMove(10, 10);
    EXPECT_EQ(button->GetState(), UIStateButton::kHover);
    button->OnMouseMove(60, 10);  // outside: nothing changes
    EXPECT_EQ(button->GetState(), UIStateButton::kHover);
    button->OnMouseLeave();
    EXPECT_EQ(button->GetState(), UIStateButton::kNormal);

    button->OnLButtonDown(10, 10);
    EXPECT_EQ(button->GetState(), UIStateButton::kPressed);
    button->OnMouseMove(12, 10);  // pressed: no hover
    EXPECT_EQ(button->GetState(), UIStateButton::kPressed);
    button->OnLButtonUp(10, 10);
    EXPECT_EQ(owner.clicks, 1);
    // The kinds differ here: after a click inside, the two flat buttons are in state 1 and the
    // strip buttons in state 0. A release outside, tested below, brings all four back to normal.
    EXPECT_EQ(button->GetState(), c.stateAfterClick);
    EXPECT_FALSE(button->IsPressed());

    button->OnLButtonDown(10, 10);
    button->OnLButtonUp(10, 25);  // dragged outside
    EXPECT_EQ(owner.clicks, 1);
    EXPECT_EQ(button->GetState(), UIStateButton::kNormal);
    EXPECT_FALSE(button->IsPressed());
    frame->Destroy();
  }
}

// States beyond the strip are clamped: -1 shows the first cell, 7 of four cells shows the fourth
// and 9 of three shows the third. Under a disabled parent the four-cell button shows its fourth
// cell, while the three-cell one has none to spare and still shows the cell of state 0.
TEST(ImageButton, PaintsTheCellOfTheState) {
  struct Case {
    int cells;
    int state;
    bool parentEnabled;
    Gdiplus::ARGB expected;
  } cases[] = {
      {4, -1, true, kRed}, {4, 1, true, kGreen}, {4, 7, true, kGrey}, {4, 0, false, kGrey},
      {3, 2, true, kBlue}, {3, 9, true, kBlue},  {3, 0, false, kRed},
  };
  for (const Case& c : cases) {
    UIRefPtr<FakeFrame> frame = Frame();
    UIRefPtr<UIView> panel(frame->Add<UIView>(1, 0, 0, 100, 100));
    UIRefPtr<UIStripButton> button;
    if (c.cells == 4)
      button = panel->Add<UIButton4>(2, 0, 0, SolidStrip(10, 8, {kRed, kGreen, kBlue, kGrey}));
    else
      button = panel->Add<UIButton3>(2, 0, 0, SolidStrip(10, 8, {kRed, kGreen, kBlue}));
    panel->SetEnabled(c.parentEnabled);
    button->SetState(c.state);
    UICanvas canvas(10, 8);
    button->OnPaint(canvas);
    // Opposite corners are read to show that a single cell covers the whole button.
    EXPECT_EQ(PixelAt(canvas, 0, 0), c.expected) << c.cells << " cells, state " << c.state;
    EXPECT_EQ(PixelAt(canvas, 9, 7), c.expected) << c.cells << " cells, state " << c.state;
    frame->Destroy();
  }
}

TEST(ImageButton, WithoutAStripIsEmptyAndPaintsOnlyItsText) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UIButton3> button(frame->Add<UIButton3>(1, 5, 6, nullptr));
  EXPECT_EQ((UIRect{button->GetX(), button->GetY(), button->GetWidth(), button->GetHeight()}), (UIRect{5, 6, 0, 0}));
  button->SetText(L"x");
  UICanvas canvas(10, 10);
  // No pixel is checked; the test holds as long as painting without a strip returns normally.
  button->OnPaint(canvas);
  frame->Destroy();
}

TEST(ImageButton, DisabledTextIsGreyAndGetTextCopies) {
  UIRefPtr<FakeFrame> frame = Frame();
  // All four cells are white, so any darker pixel must belong to the text, whichever cell is
  // painted.
  UIRefPtr<UIButton4> button(
      frame->Add<UIButton4>(1, 0, 0, SolidStrip(60, 20, {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff})));
  button->SetText(L"OK");
  EXPECT_EQ(button->GetText(), L"OK");
  UICanvas enabled(60, 20);
  button->OnPaint(enabled);
  EXPECT_EQ(DarkestRed(enabled, 0, 0, 60, 20), 0);
  button->SetEnabled(false);
  UICanvas disabled(60, 20);
  button->OnPaint(disabled);
  EXPECT_EQ(DarkestRed(disabled, 0, 0, 60, 20), 0x85);
  // The first ten columns hold nothing but white background, so the text does not start at the
  // left edge.
  EXPECT_EQ(DarkestRed(disabled, 0, 0, 10, 20), 0xff) << "centred";
  frame->Destroy();
}

TEST(ComboxButton, TellsThePressAndRepaintsOnEveryMouseEvent) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UIComboxButton> button(
      frame->Add<UIComboxButton>(1, 0, 0, SolidStrip(10, 10, {kRed, kGreen, kBlue, kGrey})));
  ButtonOwner owner;
  button->SetPressDelegate(UIDelegate<>(&owner, &ButtonOwner::Press));
  button->OnLButtonDown(1, 1);
  EXPECT_EQ(owner.presses, 1);
  EXPECT_EQ(button->GetState(), UIStateButton::kPressed);
  // Read after the press, so that repaints caused by the press are not counted against the mouse
  // move.
  const int before = frame->invalidations;
  button->OnMouseMove(50, 50);  // changes no state, still repaints
  EXPECT_EQ(frame->invalidations, before + 1);
  frame->Destroy();
}

TEST(FlatButtonForCharge, PressTellsTheIdEvenWhenTheReleaseIsOutside) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UIFlatButtonForCharge> button(frame->Add<UIFlatButtonForCharge>(42, L"50", 0, 0, 40, 20));
  ButtonOwner owner;
  button->SetClickDelegate(UIDelegate<>(&owner, &ButtonOwner::Click));
  button->SetPressDelegate(UIDelegate<int>(&owner, &ButtonOwner::PressId));
  button->OnLButtonDown(3, 3);
  // Checked before the release, which shows that the id given at construction is told by the press
  // alone. The release at x 100 is outside the 40 pixel width and so makes no click.
  EXPECT_EQ(owner.pressedIds, std::vector<int>{42});
  button->OnLButtonUp(100, 3);
  EXPECT_EQ(owner.clicks, 0);
  frame->Destroy();
}

TEST(FlatButton, FillBorderAndUnderline) {
  struct Case {
    int state;
    bool filled;
  } cases[] = {{0, true}, {1, true}, {2, true}, {5, false}};
  // State 5 matches no fill: the centre keeps the untouched canvas value 0, while the border and
  // underline are still drawn. The caption is empty so that no glyph can cover the pixel at the
  // centre.
  for (const Case& c : cases) {
    UIRefPtr<FakeFrame> frame = Frame();
    UIRefPtr<UIFlatButton> button(frame->Add<UIFlatButton>(1, L"", 0, 0, 40, 20));
    button->SetBorderColor(kRed);
    button->SetUnderline(true);
    button->SetState(c.state);
    // Two rows taller than the button, because the underline is looked for at y 20, just below the
    // button's last row at 19.
    UICanvas canvas(40, 22);
    button->OnPaint(canvas);
    EXPECT_EQ(PixelAt(canvas, 20, 10), c.filled ? 0xff353840 : 0u) << c.state;
    EXPECT_EQ(PixelAt(canvas, 0, 10), kRed) << c.state;
    EXPECT_EQ(PixelAt(canvas, 20, 20), 0xff069dd5) << c.state;
    frame->Destroy();
  }
}

TEST(FlatButtonForCharge, NormalStateRestoresTheWhiteFill) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UIFlatButtonForCharge> button(frame->Add<UIFlatButtonForCharge>(1, L"", 0, 0, 40, 20));
  button->SetFillColor(kGreen);
  button->SetState(UIStateButton::kHover);
  UICanvas hover(40, 20);
  button->OnPaint(hover);
  EXPECT_EQ(PixelAt(hover, 20, 10), kGreen);
  EXPECT_EQ(PixelAt(hover, 0, 10), 0xffa5cdec);
  EXPECT_EQ(button->GetCurrentTextColor(), 0xff53d594);
  // Returning to normal discards the green set above: the fill is white again and the text has the
  // default colour, with no further call to SetFillColor.
  button->SetState(UIStateButton::kNormal);
  UICanvas normal(40, 20);
  button->OnPaint(normal);
  EXPECT_EQ(PixelAt(normal, 20, 10), 0xffffffff);
  EXPECT_EQ(button->GetCurrentTextColor(), kUITextColor);
  frame->Destroy();
}

TEST(Button, HandCursorWhereTheOwnerAsksForIt) {
  struct Case {
    bool hand;
    int x;
    HCURSOR expected;
  } cases[] = {
      {true, 5, LoadCursorW(nullptr, IDC_HAND)},
      {true, 50, LoadCursorW(nullptr, IDC_ARROW)},
      {false, 5, LoadCursorW(nullptr, IDC_WAIT)},  // left alone
  };
  for (const Case& c : cases) {
    UIRefPtr<FakeFrame> frame = Frame();
    UIRefPtr<UIView> parent(frame.get());
    UIRefPtr<UILableEx> label(parent->Add<UILableEx>(1, 0, 0, 40, 20));
    UIRefPtr<UIButton3> button3(parent->Add<UIButton3>(2, 0, 0, SolidStrip(40, 20, {kRed, kGreen, kBlue})));
    UIRefPtr<UIFlatButtonForCharge> charge(parent->Add<UIFlatButtonForCharge>(3, L"", 0, 0, 40, 20));
    label->SetHandCursor(c.hand);
    button3->SetHandCursor(c.hand);
    charge->SetHandCursor(c.hand);
    // Each view starts from the wait cursor, which is neither the hand nor the arrow, so a cursor
    // that was left alone can be told from one that was set. The views share one rectangle, which
    // does no harm because the handler is called directly and no hit test takes place.
    for (UIView* view :
         {static_cast<UIView*>(label.get()), static_cast<UIView*>(button3.get()), static_cast<UIView*>(charge.get())}) {
      ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      view->OnSetCursor(c.x, 5);
      EXPECT_EQ(GetCursor(), c.expected) << view->GetId() << " hand " << c.hand << " x " << c.x;
    }
    frame->Destroy();
  }
}

TEST(Label, CaptionGivenAtConstructionAndSettersRepaintOnlyOnChange) {
  UIRefPtr<FakeFrame> frame = Frame();
  UIRefPtr<UILable> label(frame->Add<UILable>(1, L"名称", 0, 0, 60, 20));
  EXPECT_EQ(label->GetText(), L"名称");
  const int before = frame->invalidations;
  label->SetText(L"名称");
  // The label was given no colour, so this also shows that kUITextColor is its default; another
  // default would count as a change and raise a repaint.
  label->SetTextColor(kUITextColor);
  EXPECT_EQ(frame->invalidations, before) << "the same values change nothing";
  label->SetText(L"x");
  label->SetBold(true);
  // One repaint for the new text and one for the bold flag.
  EXPECT_EQ(frame->invalidations, before + 2);
  frame->Destroy();
}
