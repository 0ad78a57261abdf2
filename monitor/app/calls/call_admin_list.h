// The seat-call list: one row per seat (name, count, time, details) and a "再次呼叫" button in
// the last column; a double-click on a row opens the chat with that seat. A row's tag is the
// seat's address, and the delegates name the seat by it, never by the text of a cell.
#pragma once

#include <ui/delegate.h>
#include <ui/scroll_bar.h>
#include <ui/view.h>

#include <string>
#include <vector>

class UIListExForCallAdmin : public UIView {
 public:
  struct Column {
    std::wstring title;
    int width = 0;
    bool pressed = false;
    bool hover = false;
  };
  struct Row {
    std::vector<std::wstring> cells;
    bool marked = false;
    bool flag = false;
    unsigned tagLow = 0, tagHigh = 0;
    bool pressed = false;
    bool hover = false;
  };

  UIListExForCallAdmin(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);

  void ListAddColumn(const std::wstring& title, int width);
  void AddRow(unsigned tagLow, unsigned tagHigh, bool marked, bool flag, std::vector<std::wstring> cells);
  void RemoveAll();
  // One row changed in place: the others, the pressed row among them, stay as they are.
  void SetRowCells(int index, std::vector<std::wstring> cells);
  void InsertRow(int index, unsigned tagLow, std::vector<std::wstring> cells);
  void RemoveRow(int index);
  void UpdateScrollRange();

  // -1 in the header and below the rows.
  int RowAtPoint(int y) const;
  int ListHitColumn(int x, int y);
  bool ButtonAtPoint(int x) const;

  const std::vector<Row>& Rows() const { return m_rows; }
  unsigned TextColor() const { return m_textColor; }

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnLButtonDblClk(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseWheel(int x, int y, float steps) override;
  void OnSetCursor(int x, int y) override;

  UIDelegate<int> m_headerClick;
  UIDelegate<int, DWORD, std::wstring> m_rowButton;  // (1, tag low, "呼叫网管")
  UIDelegate<int, DWORD> m_doubleClick;              // (1230, tag low)

  int m_headerHeight = 50;
  int m_rowHeight = 24;
  int m_textBoxHeight = 24;
  unsigned m_lineColor = 0xffa5cdec;
  int m_textFlags = 11;

 private:
  void PaintHeader(UICanvas& canvas);
  void PaintRow(UICanvas& canvas, int index, int y);

  UIRefPtr<UIVScroll> m_scroll;
  std::vector<Column> m_columns;
  std::vector<Row> m_rows;
  Gdiplus::Image* m_normal = nullptr;
  Gdiplus::Image* m_hover = nullptr;
  Gdiplus::Image* m_pressed = nullptr;
  unsigned m_textColor = 0xff000000;  // kept between paints, as the rows are drawn with it
  int m_pressedRow = -1;
  int m_hoverRow = -1;
  bool m_mouseDown = false;
};
