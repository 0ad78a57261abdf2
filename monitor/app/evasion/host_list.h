// The list of seats of the fee-evasion page and of the white-list dialog: a header of column
// titles, rows of texts that are selected by clicks (Ctrl adds or removes, a drag selects a run),
// and in operation mode a shut-down and a restart button on every row and a context menu that
// puts the selected seats on the white list. User-interface thread only.
#pragma once

#include <ui/delegate.h>
#include <ui/menu.h>
#include <ui/scroll_bar.h>
#include <ui/view.h>

#include <set>
#include <string>
#include <vector>

class UIListEx : public UIView {
 public:
  static constexpr int kAddSelectedToWhiteList = 1205;
  struct Column {
    std::wstring title;
    int width = 0;
    bool pressed = false;
    bool hover = false;
  };
  struct Row {
    std::vector<std::wstring> cells;
    bool marked = false;
    unsigned long long tag = 0;
    bool selected = false;
    bool pressed[2] = {false, false};
    bool hover[2] = {false, false};
  };

  UIListEx(const UIRefPtr<UIView>& parent, int id, bool operationMode, int x, int y, int width, int height);

  void ListAddColumn(const std::wstring& title, int width);
  void AddRow(unsigned long long tag, bool marked, std::vector<std::wstring> cells);
  void RemoveAll();
  void UpdateScrollRange();

  bool ContainsHost(const std::wstring& name) const;
  std::wstring GetSecondCell(int row) const;
  int CountSelected() const;
  int ClearSelection();
  int GetSelectedHosts(std::wstring& out) const;
  int JoinSelectedColumn(size_t column, std::wstring& out) const;
  // A refill keeps the selection of the seats still listed, told apart by name and address.
  std::set<std::wstring> SelectedSeats() const;
  void SelectSeats(const std::set<std::wstring>& seats);

  // -1 in the header and below the rows.
  int RowAtPoint(int y) const;
  int ListHitColumn(int x, int y) const;
  // 0 the left (shut-down) button, 1 the right (restart) one, -1 none.
  int ButtonAtPoint(int x, int y) const;

  const std::vector<Row>& Rows() const { return m_rows; }
  const std::vector<Column>& Columns() const { return m_columns; }
  bool OperationMode() const { return m_operationMode; }
  void SetOperationMode(bool on);
  int ScrollPosition() const { return m_scroll ? m_scroll->GetPosition() : 0; }
  void ScrollTo(int position);

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnRButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseWheel(int x, int y, float steps) override;
  void OnSetCursor(int x, int y) override;
  void OnKeyDown(UINT key) override;
  void OnKeyUp(UINT key) override;

  UIDelegate<int> m_headerClick;
  UIDelegate<int, std::wstring> m_menuCommand;              // (1205, "")
  UIDelegate<int, std::wstring, std::wstring> m_rowButton;  // (1 shut down / 0 restart, name, address)

  int m_headerHeight = 50;
  int m_rowHeight = 40;
  int m_textBoxHeight = 40;
  unsigned m_lineColor = 0xffa5cdec;
  int m_textFlags = 11;

 private:
  void PaintHeader(UICanvas& canvas);
  void PaintRow(UICanvas& canvas, const Row& row, int index, int y, unsigned textColor, Gdiplus::Font* font);
  void SelectByClick(int row);
  void FireRowButton(int row, int button);
  void FireMenuCommand(int command);

  bool m_operationMode;
  UIRefPtr<UIVScroll> m_scroll;
  UIRefPtr<UIMenu> m_menu;
  std::vector<Column> m_columns;
  std::vector<Row> m_rows;
  Gdiplus::Image* m_normal = nullptr;
  Gdiplus::Image* m_hoverImages = nullptr;
  Gdiplus::Image* m_pressedImages = nullptr;
  int m_pressedRow = -1;
  int m_hoverRow = -1;
  int m_dragStart = -1;
  bool m_mouseDown = false;
  bool m_ctrlHeld = false;
};
