// The three lists of broadcast material, each row with three small buttons: the common
// broadcasts (play, edit, delete), the timed broadcasts (play, edit, delete) and the themes of
// the theme manager ("试听", "编辑", "删除"). A system row offers only its first button, except in
// the timed list, which stores the flag and ignores it. None shows a selection or answers the
// header. User-interface thread only.
#pragma once

#include <ui/delegate.h>
#include <ui/scroll_bar.h>
#include <ui/view.h>

#include <array>
#include <string>
#include <vector>

class CastListBase : public UIView {
 public:
  struct Column {
    std::wstring title;
    int width = 0;
  };
  struct Row {
    std::vector<std::wstring> cells;
    bool marked = false;
    bool system = false;
    unsigned tagLow = 0, tagHigh = 0;
    std::array<bool, 3> pressed{};
    std::array<bool, 3> hover{};
  };

  void ListAddColumn(const std::wstring& title, int width);
  // The owner ends a batch of rows with UpdateScrollRange: a list refilled with the rows it had
  // keeps its scroll position.
  void AddRow(unsigned tagLow, unsigned tagHigh, bool marked, bool system, std::vector<std::wstring> cells);
  // No repaint: the owner adds the new rows right after.
  void RemoveAll();
  // Rows whose 64-bit tag is the key widened with its sign.
  void RemoveRowsByTag(int key);
  void UpdateScrollRange();
  void SetMarked(size_t row, bool marked);
  int RowAtPoint(int y) const;
  // The button (0, 1, 2) under a list point, or -1; whether it acts is the row's matter.
  virtual int ButtonAtPoint(int x, int y) const = 0;

  const std::vector<Row>& Rows() const { return m_rows; }
  int PressedRow() const { return m_pressedRow; }
  int HoverRow() const { return m_hoverRow; }
  int ScrollPosition() const { return m_scroll ? m_scroll->GetPosition() : 0; }
  void ScrollTo(int position);

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  // The second press of a quick pair is a press of its own: a button pressed twice acts twice.
  void OnLButtonDblClk(int x, int y) override { OnLButtonDown(x, y); }
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseWheel(int x, int y, float steps) override;
  void OnSetCursor(int x, int y) override;

  int m_headerHeight = 50;
  int m_rowHeight = 24;
  int m_textBoxHeight = 24;
  int m_operationWidth = 126;
  unsigned m_lineColor = 0xffa5cdec;
  int m_textFlags = 11;

 protected:
  CastListBase(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height, const UIAnchors& scroll);

  // Whether button b of the row acts on a click and shows the hand.
  virtual bool IsActive(const Row& row, int button) const { return !row.system || button == 0; }
  virtual bool HandOver(int x, int y) const;
  // Calls the owner's delegate; the owner may refill the rows meanwhile.
  virtual void Report(int button, const Row& row) = 0;
  virtual unsigned HeaderBottomColor() const { return 0xffffffff; }
  virtual unsigned HeaderTopColor() const { return 0xffffffff; }
  virtual int TitleWidth(const Column& column) const { return column.width - 6; }
  virtual int CellTop(int rowTop) const { return rowTop + m_rowHeight / 4; }
  virtual void PaintRowBackground(UICanvas& canvas, int index, int y, unsigned& textColor) {}
  virtual void PaintButtons(UICanvas& canvas, int index, int y) = 0;

  int Spacing() const { return m_operationWidth / 3; }
  bool MouseDown() const { return m_mouseDown; }
  int ColumnLeft(size_t index) const;
  const std::vector<Column>& Columns() const { return m_columns; }

 private:
  UIRefPtr<UIVScroll> m_scroll;
  std::vector<Column> m_columns;
  std::vector<Row> m_rows;
  int m_pressedRow = -1;
  int m_hoverRow = -1;
  bool m_mouseDown = false;
};

// The two broadcast kinds draw their buttons from image strips on the hovered row.
class ImageButtonCastList : public CastListBase {
 public:
  void Destroy() override;

 protected:
  ImageButtonCastList(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height,
                      const UIAnchors& scroll);
  // Draws the active buttons of the row from x on.
  void PaintImageButtons(UICanvas& canvas, int index, int x, int y);
  int ImageWidth() const;

 private:
  Gdiplus::Image* m_normal = nullptr;
  Gdiplus::Image* m_hover = nullptr;
  Gdiplus::Image* m_pressed = nullptr;
};

class UIListEx_nomalcast : public ImageButtonCastList {
 public:
  UIListEx_nomalcast(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  int ButtonAtPoint(int x, int y) const override;

  UIDelegate<int, int> m_rowButton;  // (button, tag low)

 protected:
  void Report(int button, const Row& row) override;
  void PaintButtons(UICanvas& canvas, int index, int y) override;
};

class UIListEx_cast : public ImageButtonCastList {
 public:
  UIListEx_cast(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  int ButtonAtPoint(int x, int y) const override;

  UIDelegate<int, int, std::wstring> m_rowButton;  // (button, tag low, cell 1)

 protected:
  bool IsActive(const Row& row, int button) const override { return true; }
  bool HandOver(int x, int y) const override { return ButtonAtPoint(x, y) >= 0; }
  void Report(int button, const Row& row) override;
  int TitleWidth(const Column& column) const override { return 100; }
  void PaintButtons(UICanvas& canvas, int index, int y) override;
};

class UIListExForTheme : public CastListBase {
 public:
  UIListExForTheme(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  int ButtonAtPoint(int x, int y) const override;
  int ButtonTextWidth() const { return m_buttonTextWidth; }

  UIDelegate<int, int, std::wstring> m_rowButton;  // (0 "试听" / 1 "编辑" / 3 "删除", tag low, cell 0)
  unsigned m_headerEndColor = 0xff000000;

 protected:
  bool HandOver(int x, int y) const override { return ButtonAtPoint(x, y) >= 0; }
  void Report(int button, const Row& row) override;
  unsigned HeaderTopColor() const override { return 0xffebf2f9; }
  unsigned HeaderBottomColor() const override { return m_headerEndColor; }
  int CellTop(int rowTop) const override { return rowTop; }
  void PaintRowBackground(UICanvas& canvas, int index, int y, unsigned& textColor) override;
  void PaintButtons(UICanvas& canvas, int index, int y) override;

 private:
  int m_buttonTextWidth = 126;  // measured at every paint
};

// The idle seats of the idle-seat announcement: a check box in the first column, no buttons.
class UIListEx_nullhost : public CastListBase {
 public:
  UIListEx_nullhost(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  int ButtonAtPoint(int x, int y) const override { return -1; }
  void SetAllMarked(bool marked);
  // The names (cell 1) of the marked rows in row order, one blank between two.
  std::wstring GetMarkedNames() const;
  void OnLButtonDown(int x, int y) override;
  void Destroy() override;

 protected:
  void Report(int button, const Row& row) override {}
  void PaintButtons(UICanvas& canvas, int index, int y) override;
  int CellTop(int rowTop) const override { return rowTop + (m_rowHeight - m_textBoxHeight) / 2; }

 private:
  Gdiplus::Image* m_boxes = nullptr;  // unchecked, checked
};
