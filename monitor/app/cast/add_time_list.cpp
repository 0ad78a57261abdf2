/*
 * Keeps a list of play times as rows of live controls and turns them into one sorted text on
 * request. Adding or deleting a row changes m_rows, then brings the scroll range up to date, then
 * places the controls, in that order, because placing reads the scroll position that the range may
 * have moved. OnPaint draws the labels between the combos from the same row and column arithmetic,
 * so the two must change together.
 */
#include "cast/add_time_list.h"

#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned kBackground = 0xffebf2f9, kLabel = 0xffff157d, kDisabledLabel = 0xffa9a9a9;
constexpr int kComboWidth = 40, kComboHeight = 20;

// 7 becomes "07". GetTimes sorts these texts as they stand and depends on the leading zero.
std::wstring TwoDigits(int value) {
  wchar_t text[8];
  std::swprintf(text, 8, L"%02d", value);
  return text;
}

// Hours run from 00 to 23: "24:mm" is no time of day and would be stored but never play.
constexpr int kHours = 24, kMinutes = 60;

// A given text is shown as it is, without a check that it is among the items.
UIRefPtr<UICombox> MakeCombo(UIView* parent, int id, const std::wstring& text, int items) {
  UIRefPtr<UICombox> combo(new UICombox(UIRefPtr<UIView>(parent), id, true, ComboArrowImage(),
                                        text.empty() ? L"00" : text, true, 0, 0, kComboWidth, kComboHeight));
  for (int i = 0; i < items; ++i) combo->GetList()->AddItem(i, TwoDigits(i));
  combo->GetList()->SetVisibleRows(6);
  return combo;
}

}  // namespace

Gdiplus::Image* ComboArrowImage() {
  static Gdiplus::Image* const arrow = LoadSkinImage(L"calladmin/com_down.png");
  return arrow;
}

// A list that has no window yet counts as closed, the same as a hidden one.
bool IsComboDropDownOpen(const UICombox& combo) {
  const ComboxMenu* list = combo.GetList();
  return list && list->m_hWnd && ::IsWindowVisible(list->m_hWnd);
}

UIAddTimeList::UIAddTimeList(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UIView(parent, id, x, y, width, height) {
  m_scroll = Add<UIVScroll>(0, 5);
  m_scroll->SetAnchors(-1, 1, 1, 1, 7, -1);
  m_add = Add<UIFlatButtonForCharge>(id + 12, L"新增", 0, 0, 40, 20);
  m_add->SetNormalTextColor(0xff4791d2);
  m_add->SetHandCursor(true);
  m_add->SetClickDelegate(UIDelegate<>(this, &UIAddTimeList::OnAddClicked));
  m_add->Hide();
}

// The row's controls take the ids rowId, rowId + 6 and rowId + 12; OnDeleteClicked counts back
// from the last. The caller must pass an id that is free, since deleting removes every row bearing
// it.
void UIAddTimeList::AddRow(int rowId, const std::wstring& hour, const std::wstring& minute) {
  if (m_rows.size() >= kMaxRows) return;
  TimeRow row;
  row.id = rowId;
  row.hour = MakeCombo(this, rowId, hour, kHours);
  row.minute = MakeCombo(this, rowId + 6, minute, kMinutes);
  row.remove = Add<UIFlatButtonForCharge>(rowId + 12, L"删除", 0, 0, 40, 20);
  row.remove->SetPressDelegate(UIDelegate<int>(this, &UIAddTimeList::OnDeleteClicked));
  row.remove->Hide();
  m_rows.push_back(std::move(row));
  UpdateScrollRange();
  PlaceRows();
  Invalidate();
}

void UIAddTimeList::OnAddClicked() {
  if (m_rows.size() >= kMaxRows) return;
  int id = 0;
  // Takes the lowest free id. With at most five rows here, one of 0 to 5 is free, so hour, minute
  // and delete controls of rows added this way stay within 0-5, 6-11 and 12-17 and never share an
  // id.
  while (id < kRowIds && std::any_of(m_rows.begin(), m_rows.end(), [id](const TimeRow& row) { return row.id == id; }))
    ++id;
  AddRow(id == kRowIds ? 0 : id, L"00", L"00");
}

void UIAddTimeList::OnDeleteClicked(int controlId) {
  const int rowId = controlId - 12;
  std::erase_if(m_rows, [rowId](TimeRow& row) {
    if (row.id != rowId) return false;
    // Destroyed, not only taken out: a combo's drop-down list lives until its combo is destroyed.
    for (UIView* control : {static_cast<UIView*>(row.hour.get()), static_cast<UIView*>(row.minute.get()),
                            static_cast<UIView*>(row.remove.get())}) {
      control->Hide();
      control->Destroy();
    }
    return true;
  });
  UpdateScrollRange();
  PlaceRows();
  Invalidate();
}

std::wstring UIAddTimeList::GetTimes() const {
  std::vector<std::wstring> times;
  for (const TimeRow& row : m_rows)
    if (row.hour && row.minute) times.push_back(row.hour->GetText() + L":" + row.minute->GetText());
  // Two-digit texts: their order is the order of the day.
  std::sort(times.begin(), times.end());
  // unique drops only neighbours, so it needs the sort before it. Rows 18:30, 09:05 and 18:30 give
  // "09:05|18:30"; no rows give an empty text.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  std::wstring joined;
  for (const std::wstring& time : times) joined += (joined.empty() ? L"" : L"|") + time;
  return joined;
}

bool UIAddTimeList::IsDropDownOpen() const {
  return std::any_of(m_rows.begin(), m_rows.end(), [](const TimeRow& row) {
    return IsComboDropDownOpen(*row.hour) || IsComboDropDownOpen(*row.minute);
  });
}

// The sum of the widths before the column: with widths 60 and 70, column 1 starts at 60 and column
// 2 at 130. An index past the last column also gives the full sum.
int UIAddTimeList::ColumnLeft(size_t index) const {
  int left = 0;
  for (size_t i = 0; i < index && i < m_columns.size(); ++i) left += m_columns[i];
  return left;
}

// m_editable is a plain field read here, so a change to it shows at the next placing. Row 3 at
// scroll position 30 lands at 3 * 24 - 30 = 42.
void UIAddTimeList::PlaceRows() {
  const int scroll = m_scroll ? m_scroll->GetPosition() : 0;
  bool addPlaced = false;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const int y = static_cast<int>(i) * kRowHeight - scroll;
    TimeRow& row = m_rows[i];
    row.hour->SetAnchors(ColumnLeft(0), y, -1, -1, kComboWidth, kComboHeight);
    row.minute->SetAnchors(ColumnLeft(1) + 15, y, -1, -1, kComboWidth, kComboHeight);
    // The last remaining row has no delete button, so a user can't empty the list, and the add
    // button, which sits beside the last row, keeps its place.
    if (m_editable && m_rows.size() > 1) {
      row.remove->SetAnchors(ColumnLeft(2) + 20, y, -1, -1, 40, 20);
      row.remove->SetVisible(true);
    } else {
      row.remove->Hide();
    }
    if (m_editable && i + 1 == m_rows.size()) {
      m_add->SetAnchors(ColumnLeft(3) + 10, y, -1, -1, 40, 20);
      m_add->SetVisible(true);
      addPlaced = true;
    }
  }
  if (!addPlaced) m_add->Hide();
  Layout();
}

void UIAddTimeList::UpdateScrollRange() {
  if (!m_scroll) return;
  const int content = static_cast<int>(m_rows.size()) * kRowHeight, visible = GetHeight() - kRowHeight + 100;
  // Layout runs this often; unchanged heights leave the scroll bar alone.
  if (content == m_scroll->GetContentHeight() && visible == m_scroll->GetPageHeight()) return;
  m_scroll->SetRange(std::max(content, 1), visible);
  // After a deletion the old position may lie past the end. With content 120 and visible 100,
  // position 44 falls back to 20; content that fits goes back to 0.
  if (m_scroll->GetPosition() > content - visible) m_scroll->SetPosition(std::max(content - visible, 0));
  m_scroll->UpdateThumb();
}

// The visible height depends on the view's own height, so the range is worked out again after the
// base layout. PlaceRows must not be called from here: it ends in Layout and the two would call
// each other without end.
void UIAddTimeList::Layout() {
  UIView::Layout();
  UpdateScrollRange();
}

void UIAddTimeList::OnMouseWheel(int x, int y, float steps) {
  if (!m_scroll) return;
  m_scroll->OnMouseWheel(x, y, steps);
  PlaceRows();
}

void UIAddTimeList::OnPaint(UICanvas& canvas) {
  canvas.FillRect(kBackground, 0, 0, GetWidth(), GetHeight());
  Gdiplus::Font* font = CreateUIFont(12, false);
  const unsigned color = IsEnabledWithParents() ? kLabel : kDisabledLabel;
  const int scroll = m_scroll ? m_scroll->GetPosition() : 0;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const int y = static_cast<int>(i) * kRowHeight - scroll;
    // Rows wholly above the view are not drawn.
    if (y + kRowHeight < 0) continue;
    canvas.DrawText(L"点", color, 10, ColumnLeft(0) + 42, y, 20, 20, font);
    canvas.DrawText(L"分", color, 10, ColumnLeft(1) + 55, y, 20, 20, font);
  }
  delete font;
  if (m_borderColor) canvas.DrawRect(1, m_borderColor, 0, 0, GetWidth() - 1, GetHeight() - 1);
}

// m_scroll is null from here on, which Layout and OnPaint test before using it.
void UIAddTimeList::Destroy() {
  m_rows.clear();
  m_scroll = nullptr;
  m_add = nullptr;
  UIView::Destroy();
}
