// The three broadcast lists: which button a point hits, what a system row offers, what the row
// delegates report, removal by tag and hit tests under scrolling.
#include "frame_fixture.h"

#include <cast/cast_lists.h>

namespace {

// The -1 defaults stand for a press that reported nothing, since 0 is a real button.
struct Pressed {
  int button = -1, tag = -1;
  std::wstring cell;
  void Take(int b, int t) { button = b, tag = t; }
  void TakeWithCell(int b, int t, std::wstring c) { button = b, tag = t, cell = std::move(c); }
};

class CastListsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = MakeFrame(600, 400);
  }
  template <class List>
  UIRefPtr<List> Make(int headerHeight, int rowHeight) {
    auto list = frame->Add<List>(1070, 0, 0, 550, 370);
    list->m_headerHeight = headerHeight;
    list->m_rowHeight = rowHeight;
    list->ListAddColumn(L"a", 550);
    return list;
  }
  Pressed pressed;
};

TEST_F(CastListsTest, ASystemRowOfTheCommonListOffersOnlyPlay) {
  auto list = Make<UIListEx_nomalcast>(40, 40);
  list->m_rowButton = UIDelegate<int, int>(&pressed, &Pressed::Take);
  list->AddRow(21, 0, false, true, {L"请 网管 到服务台", L""});
  list->AddRow(41, 0, false, false, {L"开业", L""});
  // The three zones are 42 wide and start at 424, 466 and 508. With a header and rows of 40, y 50
  // falls in the first row and y 90 in the second; x 423 lies just left of the zones.
  const int base = 550 - 126, spacing = 126 / 3;
  struct Case {
    int x, y, button, tag;
  } cases[] = {{base + spacing, 50, -1, -1},     {base + 2 * spacing + 5, 50, -1, -1}, {base + 3, 50, 0, 21},
               {base + spacing + 21, 90, 1, 41}, {base + 2 * spacing, 90, 2, 41},      {base - 1, 90, -1, -1}};
  for (const Case& c : cases) {
    // Without the reset, a hit from the case before would hide a press that reports nothing.
    pressed = {};
    list->OnLButtonDown(c.x, c.y);
    list->OnLButtonUp(c.x, c.y);
    EXPECT_EQ(pressed.button, c.button) << c.x << "," << c.y;
    EXPECT_EQ(pressed.tag, c.tag) << c.x << "," << c.y;
  }
}

TEST_F(CastListsTest, TheTimedListReportsItsSecondCellAndIgnoresTheSystemFlag) {
  auto list = Make<UIListEx_cast>(40, 40);
  list->m_operationWidth = 78;
  list->m_rowButton = UIDelegate<int, int, std::wstring>(&pressed, &Pressed::TakeWithCell);
  list->AddRow(7, 0, false, true, {L"08:00", L"欢迎"});
  // Zones are 78 / 3 = 26 wide and start at 462, so x is 514, the first pixel of the third.
  list->OnLButtonDown(550 - 78 - 10 + 2 * 26, 50);  // delete
  EXPECT_EQ(pressed.button, 2);
  EXPECT_EQ(pressed.tag, 7);
  EXPECT_EQ(pressed.cell, L"欢迎");
}

TEST_F(CastListsTest, TheThemeListReportsDeleteAsThreeAndMeasuresItsButtonsAtPaint) {
  auto list = Make<UIListExForTheme>(30, 24);
  list->m_operationWidth = 550 / 3;
  list->m_rowButton = UIDelegate<int, int, std::wstring>(&pressed, &Pressed::TakeWithCell);
  list->AddRow(50, 0, false, false, {L"Night"});
  EXPECT_EQ(list->ButtonTextWidth(), 126);  // before the first paint the zones overlap: play wins
  // Zones start 61 apart from 367, so x 490 is just inside the third. At the unpainted width of
  // 126 the first reaches 493 and takes the press.
  list->OnLButtonDown(550 - 550 / 3 + 2 * (550 / 3 / 3) + 1, 40);
  EXPECT_EQ(pressed.button, 0);
  frame->Redraw();
  EXPECT_GT(list->ButtonTextWidth(), 0);
  EXPECT_LT(list->ButtonTextWidth(), 126);
  list->OnLButtonDown(550 - 550 / 3 + 2 * (550 / 3 / 3) + 1, 40);
  EXPECT_EQ(pressed.button, 3);
  EXPECT_EQ(pressed.cell, L"Night");
}

TEST_F(CastListsTest, RowsGoByTheirTagAndAScrolledListHitsTheRowUnderThePointer) {
  auto list = Make<UIListEx_cast>(40, 40);
  for (unsigned tag : {1u, 2u, 1u, 3u}) list->AddRow(tag, 0, false, false, {std::to_wstring(tag)});
  list->AddRow(0xffffffffu, 0xffffffffu, false, false, {L"-1"});
  list->RemoveRowsByTag(9);
  EXPECT_EQ(list->Rows().size(), 5u);
  list->RemoveRowsByTag(1);
  // -1 has the same 32 bits as tag 0xffffffff, so that row goes too. Tag 1 took both its rows,
  // which leaves 5 - 2 - 1 = 2.
  list->RemoveRowsByTag(-1);
  ASSERT_EQ(list->Rows().size(), 2u);
  EXPECT_EQ(list->Rows()[1].cells[0], L"3");
  for (int i = 0; i < 20; ++i) list->AddRow(100 + i, 0, false, false, {L"x"});
  list->UpdateScrollRange();
  // The 22 rows take 880 pixels against 330 below the header, so 80 is in range. Then y 45 maps to
  // (45 - 40 + 80) / 40 = row 2.
  list->ScrollTo(80);
  EXPECT_EQ(list->RowAtPoint(45), 2);   // two rows scrolled away
  EXPECT_EQ(list->RowAtPoint(30), -1);  // the header covers the rows scrolled under it
}

}  // namespace
