// The host list: its button zone, its selection by clicks and the queries its owners read.
#include "console_fixture.h"

#include <evasion/host_list.h>

namespace {

// Drives the list control directly through its mouse and key handlers and checks what its owners
// can read back. Each test starts from four rows in a real popup frame, the third holding a name
// but no address, so that queries needing an address have a row to leave out. Clicks are aimed
// from the list's own header height, row height and scroll position, so they follow the layout
// instead of fixed pixels.
class HostListTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    frame = UIRefPtr<UIFrame>(new UIFrame());
    ASSERT_TRUE(frame->Create(0, 0, 800, 500, L"list", WS_POPUP, 0));
    list = UIRefPtr<UIListEx>(new UIListEx(frame, 1034, true, 0, 0, 780, 370));
    list->SetRect(0, 0, 780, 370);
    for (auto [title, width] : {std::pair{L"客户机", 120}, {L"客户机 IP", 133}, {L"操作", 166}})
      list->ListAddColumn(title, width);
    list->AddRow(0, false, {L"PC-01", L"10.0.0.1", L""});
    list->AddRow(1, false, {L"PC-02", L"10.0.0.2", L""});
    list->AddRow(2, false, {L"PC-03"});
    list->AddRow(3, false, {L"PC-04", L"10.0.0.4", L""});
    list->UpdateScrollRange();
    // The header's last pixel belongs to no row; rows start exactly at m_headerHeight.
    EXPECT_EQ(list->RowAtPoint(list->m_headerHeight - 1), -1);
  }
  void TearDown() override {
    DestroyWindow(frame->m_hWnd);
    ConsoleFixture::TearDown();
  }
  // Ctrl goes through the list's own key handlers and is released again, so one multi-select click
  // does not affect the next. The default x of 5 lies far left of the buttons, making it a plain
  // row click.
  void ClickRow(int row, bool ctrl = false, int x = 5) {
    if (ctrl) list->OnKeyDown(VK_CONTROL);
    const int y = list->m_headerHeight + row * list->m_rowHeight + 5 - list->ScrollPosition();
    list->OnLButtonDown(x, y);
    list->OnLButtonUp(x, y);
    if (ctrl) list->OnKeyUp(VK_CONTROL);
  }

  UIRefPtr<UIFrame> frame;
  UIRefPtr<UIListEx> list;
};

TEST_F(HostListTest, TheButtonZoneIsTheHalvesOfTheLastColumnBelowTheHeader) {
  // The zone hangs on the list's right edge, not on the end of the second column: 780 - 166 = 614.
  // Each half is 83 wide, so 614 to 696 is button 0 and 697 to 779 is button 1.
  const int left = 780 - 166;
  const struct {
    int x, y, button;
  } cases[] = {{left, 60, 0}, {left - 1, 60, -1}, {left + 82, 60, 0}, {left + 83, 60, 1},
               {779, 60, 1},  {780, 60, -1},      {left + 10, 50, -1}};
  for (const auto& c : cases) EXPECT_EQ(list->ButtonAtPoint(c.x, c.y), c.button) << c.x << "," << c.y;
  list->SetOperationMode(false);
  EXPECT_EQ(list->ButtonAtPoint(left, 60), -1);
}

TEST_F(HostListTest, AButtonPressReportsItsOperationAndSelectsTheRow) {
  std::vector<std::wstring> pressed;
  struct Recorder {
    std::vector<std::wstring>* out;
    void On(int op, std::wstring name, std::wstring address) { out->push_back(std::to_wstring(op) + name + address); }
  } recorder{&pressed};
  list->m_rowButton = UIDelegate<int, std::wstring, std::wstring>(&recorder, &Recorder::On);
  ClickRow(0);
  ClickRow(1, false, 780 - 166);
  ClickRow(3, false, 779);
  // The operation is not the button's index: the left half (button 0) reports 1 and the right half
  // (button 1) reports 0.
  EXPECT_EQ(pressed, (std::vector<std::wstring>{L"1PC-0210.0.0.2", L"0PC-0410.0.0.4"}));
  EXPECT_EQ(list->CountSelected(), 1);
  EXPECT_TRUE(list->Rows()[3].selected);
}

TEST_F(HostListTest, SelectionQueriesSeeOnlySelectedRowsInRowOrder) {
  std::wstring hosts = L"untouched";
  EXPECT_EQ(list->GetSelectedHosts(hosts), 0);
  EXPECT_EQ(hosts, L"untouched");
  ClickRow(3);
  ClickRow(1, true);
  ClickRow(2, true);  // a row with one cell
  EXPECT_EQ(list->CountSelected(), 3);
  // Three rows are selected but only two have an address to pair with the name. The clicks went 3,
  // 1, 2, yet the text follows row order.
  EXPECT_EQ(list->GetSelectedHosts(hosts), 2);
  EXPECT_EQ(hosts, L"PC-02:10.0.0.2|PC-04:10.0.0.4");
  std::wstring names;
  EXPECT_EQ(list->JoinSelectedColumn(0, names), 3);
  EXPECT_EQ(names, L"PC-02|PC-03|PC-04");
  ClickRow(1);  // without Ctrl: only the clicked row, which was selected, so none
  EXPECT_EQ(list->CountSelected(), 0);
  ClickRow(1);
  // One row is selected here, so the 4 returned matches the rows listed, not the selections
  // undone.
  EXPECT_EQ(list->ClearSelection(), 4);
  EXPECT_EQ(list->CountSelected(), 0);
}

TEST_F(HostListTest, ARefillKeepsTheSelectedSeatsThatAreStillListed) {
  ClickRow(1);
  ClickRow(3, true);
  ClickRow(2, true);  // a row with one cell has no seat to keep
  // Taken before RemoveAll, since the selection is lost with the rows. Name and address must both
  // match afterwards; the row's key and position may change.
  const std::set<std::wstring> selected = list->SelectedSeats();
  list->RemoveAll();
  list->AddRow(4, false, {L"PC-04", L"10.0.0.4", L""});
  list->AddRow(5, false, {L"PC-03"});
  list->AddRow(6, false, {L"PC-02", L"10.0.0.9", L""});  // same name, another address
  list->AddRow(7, false, {L"PC-01", L"10.0.0.1", L""});
  list->SelectSeats(selected);
  std::wstring hosts;
  EXPECT_EQ(list->GetSelectedHosts(hosts), 1);
  EXPECT_EQ(hosts, L"PC-04:10.0.0.4");
  EXPECT_EQ(list->CountSelected(), 1);
}

TEST_F(HostListTest, AScrolledListHitsTheRowDrawnUnderThePointerAndQueriesAreBounded) {
  for (int i = 0; i < 20; ++i) list->AddRow(10 + i, false, {L"PC-X" + std::to_wstring(i), L"10.0.1.1", L""});
  list->UpdateScrollRange();
  list->ScrollTo(2 * list->m_rowHeight);
  // Scrolled by two row heights, the first pixels below the header show row 2.
  EXPECT_EQ(list->RowAtPoint(list->m_headerHeight + 1), 2);
  EXPECT_EQ(list->GetSecondCell(-1), L"");
  EXPECT_EQ(list->GetSecondCell(2), L"");
  EXPECT_EQ(list->GetSecondCell(1), L"10.0.0.2");
  EXPECT_TRUE(list->ContainsHost(L"PC-03"));
  EXPECT_FALSE(list->ContainsHost(L"pc-03"));
  list->RemoveAll();
  list->UpdateScrollRange();
  EXPECT_EQ(list->ScrollPosition(), 0);
}

}  // namespace
