/*
 * Opens a UICombox in a real frame and follows its ComboxMenu, the separate window that holds the
 * items. Most tests go through Make, which fills the list and routes changes into the fixture,
 * then call DropDown and Pump before they look at the list window. Clicks, moves and wheel steps
 * are mostly handed straight to the list, in its own coordinates, where a row is 26 high. Window
 * positions are screen coordinates, with the frame's corner at (100, 100).
 */
#include <ui/combo_box.h>

#include <gdiplus/image.h>
#include <win/clock.h>
#include <win/system.h>

#include <string>
#include <vector>

#include "frame_fixture.h"

namespace {

class Combos : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = MakeFrame(400, 300);
  }
  void TearDown() override {
    // Tests that destroy the combo themselves also reset the pointer, so it can be null here. The
    // combo goes before the base class tears down, and its delegate points into this fixture.
    if (combo) combo->Destroy();
    combo.Reset();
    FrameTest::TearDown();
  }
  // A read-only combo at (20, 20, 120 x 24) of the frame with the numbered items 0..count-1.
  void Make(bool notify, int count) {
    combo = frame->Add<UICombox>(7, true, nullptr, L"<pick>", notify, 20, 20, 120, 24);
    // The values are ten times the index, so a test can tell a reported value from a row number.
    for (int i = 0; i < count; ++i) combo->GetList()->AddItem(i * 10, L"item " + std::to_wstring(i));
    combo->SetChangeDelegate(UIDelegate<int>(this, &Combos::Changed));
  }
  void Changed(int value) { changes.push_back(value); }

  UIRefPtr<UICombox> combo;
  std::vector<int> changes;
};

TEST_F(Combos, ListIsThreeRowsHighWithAThumbForTheRest) {
  Make(false, 10);
  combo->DropDown();
  Pump();
  ComboxMenu* list = combo->GetList();
  ASSERT_TRUE(list->IsShown());
  RECT r{};
  ::GetWindowRect(list->m_hWnd, &r);
  // The combo's corner is at 100 + 20 = 120 on the screen and it is 24 high, so the list starts at
  // y 144.
  EXPECT_EQ((std::vector<long>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
            (std::vector<long>{120, 144, 120, 78}))
      << "below the combo, its width, three rows of 26";
  EXPECT_EQ(list->GetScroll()->GetHeight(), 76);
  // Ten rows need 260 pixels and 78 are shown, so the thumb takes somewhat less than a third of
  // the bar.
  EXPECT_EQ(list->GetScroll()->GetThumb().height, 22);
  EXPECT_TRUE(combo->IsDropped());
}

TEST_F(Combos, ItemAtRefusesPointsAboveAndBelowTheItems) {
  Make(false, 10);
  combo->DropDown();
  Pump();
  ComboxMenu* list = combo->GetList();
  struct Case {
    int scroll, y, want;
  } cases[] = {{0, -1, -1}, {0, -25, -1}, {0, 0, 0}, {0, 25, 0}, {0, 26, 1}, {0, 77, 2}, {182, 77, 9}, {182, 78, -1}};
  for (const Case& c : cases) {
    list->GetScroll()->SetPosition(c.scroll);
    EXPECT_EQ(list->ItemAt(c.y), c.want) << c.scroll << " " << c.y;
  }
}

TEST_F(Combos, FindIgnoresCaseAndMinusOneTakesAFreeValue) {
  Make(false, 0);
  ComboxMenu* list = combo->GetList();
  list->AddItem(0, L"Male Voice");
  list->AddItem(1, L"female");
  list->AddItem(3, L"Child");
  list->AddItem(-1, L"free");
  list->AddItem(-1, L"next free");
  ASSERT_NE(list->FindItem(L"MALE voice"), nullptr);
  EXPECT_EQ(list->FindItem(L"MALE voice")->value, 0);
  EXPECT_EQ(list->FindItem(L"FEMALE")->value, 1);
  // Case is ignored but spaces are not: the trailing blank makes this another text.
  EXPECT_EQ(list->FindItem(L"child "), nullptr);
  std::vector<int> values;
  for (const ComboxItem& item : list->GetItems()) values.push_back(item.value);
  // With 0, 1 and 3 taken, the first -1 becomes 2; the second then finds 0 to 3 taken and becomes
  // 4.
  EXPECT_EQ(values, (std::vector<int>{0, 1, 3, 2, 4})) << "-1 takes the smallest value no item holds";
}

TEST_F(Combos, ChoosingCopiesTheTextAndNotifiesOnlyWhenAsked) {
  for (bool notify : {false, true}) {
    changes.clear();
    Make(notify, 5);
    combo->DropDown();
    Pump();
    // y is 57, and 57 / 26 = 2, so this chooses the third item, whose value is 20.
    combo->GetList()->OnLButtonUp(10, 26 * 2 + 5);
    EXPECT_EQ(combo->GetText(), L"item 2");
    EXPECT_FALSE(combo->GetList()->IsShown());
    EXPECT_FALSE(::IsWindowVisible(combo->GetList()->m_hWnd));
    EXPECT_EQ(changes, notify ? std::vector<int>{20} : std::vector<int>{}) << notify;
    combo->GetList()->OnLButtonUp(10, -3);  // above the list: no choice
    EXPECT_EQ(combo->GetText(), L"item 2");
    // The next round's Make puts a new combo into the same pointer, so this one is destroyed
    // first.
    combo->Destroy();
    combo.Reset();
  }
}

// A list has no owner: when it closes, the keys go back to the combo's window, not to another
// window of the program that stands between.
TEST_F(Combos, ChoosingGivesTheActivationBackToTheCombosWindow) {
  Make(false, 3);
  UIRefPtr<CountingFrame> other(new CountingFrame());
  ASSERT_TRUE(other->Create(600, 100, 200, 150, L"Other", WS_POPUP | WS_VISIBLE, 0));
  ::SetForegroundWindow(frame->m_hWnd);
  Pump();
  combo->DropDown();
  Pump();
  // Without this check the last one could pass although the activation had never left the frame.
  ASSERT_EQ(::GetActiveWindow(), combo->GetList()->m_hWnd);
  combo->GetList()->OnLButtonUp(10, 26 + 5);
  EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
  ::DestroyWindow(other->m_hWnd);
}

TEST_F(Combos, ListOpensLeftAndAboveWhereTheWorkAreaEnds) {
  Make(false, 3);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // A list 120 wide and 78 high does not fit to the right of or below this point, so the point
  // becomes its bottom right corner: left is right - 50 - 120 and top is bottom - 20 - 78.
  const RECT far = combo->GetList()->PlacePopup(work.right - 50, work.bottom - 20, 120);
  EXPECT_EQ((std::vector<long>{far.left, far.top, far.right, far.bottom}),
            (std::vector<long>{work.right - 170, work.bottom - 98, work.right - 50, work.bottom - 20}));
  // Direction 0 opens the list upward; the combo's top is at 100 + 20 = 120 on the screen.
  combo->SetDirection(0);
  combo->DropDown();
  Pump();
  RECT r{};
  ::GetWindowRect(combo->GetList()->m_hWnd, &r);
  EXPECT_EQ(r.bottom, 120) << "an upward list ends at the combo's top";
}

TEST_F(Combos, ListStaysWhileThePointerIsOverTheComboAndClosesElsewhere) {
  Make(false, 3);
  combo->DropDown();
  Pump();
  ComboxMenu* list = combo->GetList();
  ::SetForegroundWindow(frame->m_hWnd);
  ::SetFocus(frame->m_hWnd);
  MoveTo(30, 30);  // over the combo, the list unfocused
  ClockAdvance(100);
  Pump();
  EXPECT_TRUE(list->IsShown());
  MoveTo(300, 250);
  ClockAdvance(100);
  Pump();
  EXPECT_FALSE(list->IsShown());
  EXPECT_FALSE(::IsWindowVisible(list->m_hWnd));
}

TEST_F(Combos, TheListWindowGoesWithItsCombo) {
  Make(true, 3);
  combo->DropDown();
  Pump();
  const HWND listWindow = combo->GetList()->m_hWnd;
  // The second reference keeps the list object alive after its combo is gone, so the late click
  // below has something to arrive at. Notifying is on, so a choice that still got through would
  // show in changes.
  UIRefPtr<ComboxMenu> list(combo->GetList());
  combo->Destroy();
  combo.Reset();
  EXPECT_FALSE(::IsWindow(listWindow));
  list->OnLButtonUp(10, 5);  // a late click reaches no combo
  EXPECT_TRUE(changes.empty());
}

TEST_F(Combos, EditableComboHoldsAnEditAndPaintsItsArrow) {
  auto* arrow = new Gdiplus::Bitmap(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) arrow->SetPixel(x, y, Gdiplus::Color(0xffff0000));
  combo = frame->Add<UICombox>(8, false, arrow, L"typed", false, 20, 20, 120, 24);
  EXPECT_EQ(combo->GetFace(), nullptr);
  ASSERT_NE(combo->GetEdit(), nullptr);
  EXPECT_EQ(combo->GetEdit()->GetId(), 4889);
  EXPECT_EQ(combo->GetText(), L"typed");
  combo->GetEdit()->SetText(L"changed");
  EXPECT_EQ(combo->GetText(), L"changed");
  UICanvas canvas(120, 24);
  combo->OnPaint(canvas);
  // The edit leaves 18 pixels on the right for the arrow, 120 - 18 = 102, and the pixel read below
  // lies in that strip.
  EXPECT_EQ(combo->GetEdit()->GetWidth(), 102);
  Gdiplus::Color px;
  canvas.GetBitmap()->GetPixel(110, 5, &px);
  EXPECT_EQ(px.GetValue(), 0xffff0000u);
  combo->Destroy();
  combo.Reset();
  // The test frees the bitmap itself, after the combo that paints it is gone.
  delete arrow;
}

TEST_F(Combos, AReadOnlyComboShowsItsArrowOnItsFace) {
  auto* arrow = new Gdiplus::Bitmap(10, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) arrow->SetPixel(x, y, Gdiplus::Color(0xffff0000));
  combo = frame->Add<UICombox>(8, true, arrow, L"chosen", false, 20, 20, 120, 26);
  UICanvas canvas(120, 26);
  combo->OnPaint(canvas);
  EXPECT_EQ(combo->GetFace()->GetWidth(), 120) << "the face spans the whole combo";
  // The face covers the whole combo, so the arrow is painted in this later step, over the face.
  combo->OnPostPaint(canvas);
  Gdiplus::Color px;
  // The arrow is 10 x 6 in a strip 18 wide and 26 high: it starts at (18 - 10) / 2 = 4 from the
  // strip's left and covers rows 10 to 15. Row 13 therefore hits it and row 3 lies above it.
  canvas.GetBitmap()->GetPixel(120 - 18 + 4, 13, &px);
  EXPECT_EQ(px.GetValue(), 0xffff0000u) << "the arrow, centred on the face's right end";
  canvas.GetBitmap()->GetPixel(120 - 18 + 4, 3, &px);
  EXPECT_NE(px.GetValue(), 0xffff0000u);
  combo->Destroy();
  combo.Reset();
  delete arrow;
}

TEST_F(Combos, HoverPaintsTheLineBlueAndTheWheelScrollsTheList) {
  Make(false, 10);
  combo->DropDown();
  Pump();
  ComboxMenu* list = combo->GetList();
  list->OnMouseMove(10, 26 + 5);
  EXPECT_EQ(list->GetHoverIndex(), 1);
  UICanvas canvas(120, 78);
  list->OnPaint(canvas);
  Gdiplus::Color c;
  canvas.GetBitmap()->GetPixel(3, 26 + 2, &c);
  EXPECT_EQ(c.GetValue(), 0xff4791d2u) << "the hovered line";
  canvas.GetBitmap()->GetPixel(3, 2, &c);
  EXPECT_EQ(c.GetValue(), 0xffffffffu) << "the others white";
  list->OnMouseWheel(10, 10, 1.0f);
  EXPECT_EQ(list->GetScroll()->GetPosition(), 3 * 26) << "a wheel step moves three lines";
  // Scrolled by 78, the point is at (78 + 31) / 26 = 4, counted from 0.
  EXPECT_EQ(list->ItemAt(26 + 5), 4) << "the second line shown is the fifth";
  list->OnMouseWheel(10, 10, -1.0f);
  EXPECT_EQ(list->GetScroll()->GetPosition(), 0);
  list->OnMouseWheel(10, 10, 100.0f);
  EXPECT_EQ(list->GetScroll()->GetPosition(), 260 - 78) << "stops at the last page";
}

}  // namespace
