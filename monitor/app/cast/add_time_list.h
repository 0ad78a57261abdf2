// The play times of the timed-broadcast dialog: up to six rows of an hour and a minute combo,
// with "删除" per row and "新增" after the last row while the list is editable.
#pragma once

#include <ui/combo_box.h>
#include <ui/flat_button.h>
#include <ui/scroll_bar.h>
#include <ui/view.h>

#include <string>
#include <vector>

class UIAddTimeList : public UIView {
 public:
  static constexpr int kMaxRows = 6, kRowHeight = 24, kRowIds = 30;

  struct TimeRow {
    int id = 0;
    UIRefPtr<UICombox> hour;
    UIRefPtr<UICombox> minute;
    UIRefPtr<UIFlatButtonForCharge> remove;
  };

  UIAddTimeList(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);

  void AddColumn(const std::wstring& text, int width) { m_columns.push_back(width); }
  // Refused when six rows are there; a missing hour or minute starts as "00".
  void AddRow(int rowId, const std::wstring& hour, const std::wstring& minute);
  void OnAddClicked();
  void OnDeleteClicked(int controlId);
  // "HH:MM|HH:MM" by time of day, each time once, however the rows were added.
  std::wstring GetTimes() const;
  bool IsDropDownOpen() const;
  const std::vector<TimeRow>& Rows() const { return m_rows; }
  UIFlatButtonForCharge* AddButton() const { return m_add.get(); }

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnMouseWheel(int x, int y, float steps) override;

  bool m_editable = false;
  unsigned m_borderColor = 0xff353840;  // 0: no border

 private:
  void PlaceRows();
  void UpdateScrollRange();
  int ColumnLeft(size_t index) const;

  std::vector<int> m_columns;
  std::vector<TimeRow> m_rows;
  UIRefPtr<UIVScroll> m_scroll;
  UIRefPtr<UIFlatButtonForCharge> m_add;
};

// The arrow of the dialogs' read-only combos; combos do not own their arrow, so one serves all.
Gdiplus::Image* ComboArrowImage();

// Whether the combo's drop-down list is on screen.
bool IsComboDropDownOpen(const UICombox& combo);
