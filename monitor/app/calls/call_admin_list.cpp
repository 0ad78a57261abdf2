/*
 * Draws a table with a fixed header above scrolling rows and turns mouse positions into calls of
 * three delegates. Rows are named by their index, so InsertRow and RemoveRow also correct the
 * pressed index and drop the hovered one. The press and move handlers only note what is under the
 * pointer in flags and indices, then ask for a repaint, and the paint methods read that state
 * back. The text colour is shared state too: new or changed rows set it, and painting a pressed
 * row replaces it.
 */
#include "calls/call_admin_list.h"

#include "common/list_support.h"

#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>
#include <win/input.h>

namespace {

constexpr unsigned kNewCallText = 0xffff0000;

}  // namespace

UIListExForCallAdmin::UIListExForCallAdmin(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UIView(parent, id, x, y, width, height) {
  // The list holds these images by raw pointer until Destroy deletes them. PaintRow tests each one
  // before drawing it.
  m_normal = LoadSkinImageStrip(16, 16, {L"calladmin/call-n.png"});
  m_hover = LoadSkinImageStrip(16, 16, {L"calladmin/call-m.png"});
  m_pressed = LoadSkinImageStrip(16, 16, {L"calladmin/call-p.png"});
  m_scroll = UIRefPtr<UIVScroll>(new UIVScroll(this, 0, 5));
  m_scroll->SetThumbColor(0xffa5cdec);
  m_scroll->SetAnchors(775, 0, 1, 1, -1, -1);
}

void UIListExForCallAdmin::ListAddColumn(const std::wstring& title, int width) { m_columns.push_back({title, width}); }

void UIListExForCallAdmin::AddRow(unsigned tagLow, unsigned tagHigh, bool marked, bool flag,
                                  std::vector<std::wstring> cells) {
  Row row;
  row.cells = std::move(cells);
  row.marked = marked;
  row.flag = flag;
  row.tagLow = tagLow;
  row.tagHigh = tagHigh;
  m_rows.push_back(std::move(row));
  m_textColor = kNewCallText;  // a new call turns the list red until a highlighted row is drawn
  UpdateScrollRange();
  Invalidate();
}

// The index must name an existing row, as it is not checked. Tags and flags stay, and the row
// count is the same, so the scroll range needs no update. The caller asks for the repaint, which
// lets it change many rows and repaint once.
void UIListExForCallAdmin::SetRowCells(int index, std::vector<std::wstring> cells) {
  m_rows[static_cast<size_t>(index)].cells = std::move(cells);
  m_textColor = kNewCallText;
}

// An index equal to the row count appends. The caller repaints, as with SetRowCells.
void UIListExForCallAdmin::InsertRow(int index, unsigned tagLow, std::vector<std::wstring> cells) {
  Row row;
  row.cells = std::move(cells);
  row.tagLow = tagLow;
  m_rows.insert(m_rows.begin() + index, std::move(row));
  // Keeps the mark on the same seat: with row 2 pressed, an insertion at 2 moves the mark to 3,
  // and one at 3 leaves it.
  if (m_pressedRow >= index) ++m_pressedRow;
  // Another row may now lie under the pointer, so none counts as hovered until the next mouse
  // move.
  m_hoverRow = -1;
  m_textColor = kNewCallText;
  UpdateScrollRange();
}

void UIListExForCallAdmin::RemoveRow(int index) {
  m_rows.erase(m_rows.begin() + index);
  // With row 4 pressed, removing row 2 moves the mark to 3, and removing row 4 itself clears it.
  if (m_pressedRow == index)
    m_pressedRow = -1;
  else if (m_pressedRow > index)
    --m_pressedRow;
  m_hoverRow = -1;
  UpdateScrollRange();
}

void UIListExForCallAdmin::RemoveAll() {
  m_rows.clear();
  m_pressedRow = -1;
}

// Must follow each change of the row count or the height. With 30 rows of 24 the content is 720
// high, and a list 370 high with a header of 50 shows 320 of it.
void UIListExForCallAdmin::UpdateScrollRange() {
  UpdateListScroll(m_scroll.get(), static_cast<int>(m_rows.size()) * m_rowHeight, GetHeight() - m_headerHeight);
}

// Takes y in the list's own coordinates, header included. Scrolled by 30, y 100 gives 30 + 100 -
// 50 = 80, and 80 / 24 is row 3.
int UIListExForCallAdmin::RowAtPoint(int y) const {
  const int offset = (m_scroll ? m_scroll->GetPosition() : 0) + y - m_headerHeight;
  // Division rounds towards zero, so without this test an offset of -10 would name row 0.
  if (offset < 0) return -1;
  const int row = offset / m_rowHeight;
  return row < static_cast<int>(m_rows.size()) ? row : -1;
}

int UIListExForCallAdmin::ListHitColumn(int x, int y) {
  if (y < 0 || y >= m_headerHeight) return -1;
  int left = 0;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    // The left edge belongs to the column and the right one to the next: with widths of 157, x 157
    // is column 1.
    if (x >= left && x < left + m_columns[i].width) return static_cast<int>(i);
    left += m_columns[i].width;
  }
  return -1;
}

// Looks at x alone; callers pair it with RowAtPoint to know that a row is there.
bool UIListExForCallAdmin::ButtonAtPoint(int x) const {
  if (m_columns.empty()) return false;
  return x >= GetWidth() - m_columns.back().width && x <= GetWidth();
}

void UIListExForCallAdmin::Destroy() {
  UIView::Destroy();
  RemoveAll();
  // RowAtPoint, OnMouseWheel and OnPaint test the scroll bar for null, so they can still run after
  // this.
  m_scroll = nullptr;
  DeleteImage(m_normal);
  DeleteImage(m_hover);
  DeleteImage(m_pressed);
  m_columns.clear();
}

void UIListExForCallAdmin::Layout() {
  UIView::Layout();
  UpdateScrollRange();
}

void UIListExForCallAdmin::OnLButtonDown(int x, int y) {
  m_mouseDown = true;
  const int column = ListHitColumn(x, y);
  if (column >= 0) {
    if (m_headerClick.IsBound()) m_headerClick.Invoke(column);
    for (size_t i = 0; i < m_columns.size(); ++i) m_columns[i].pressed = static_cast<int>(i) == column;
  }
  const int row = RowAtPoint(y);
  if (row >= 0) {
    // This is the selection and outlasts the button's release; OnLButtonUp clears only the row's
    // own pressed flag.
    m_pressedRow = row;
    if (ButtonAtPoint(x)) {
      m_rows[row].pressed = true;
      // Fires on the press, not on the release, and names the seat by its address.
      if (m_rowButton.IsBound()) m_rowButton.Invoke(1, m_rows[row].tagLow, L"呼叫网管");
    }
  }
  Invalidate();
}

void UIListExForCallAdmin::OnLButtonUp(int x, int y) {
  // Clears every row, as the pointer may have left the pressed one before the release.
  for (Row& row : m_rows) row.pressed = false;
  if (ListHitColumn(x, y) >= 0)
    for (Column& column : m_columns) column.pressed = false;
  m_mouseDown = false;
  Invalidate();
}

void UIListExForCallAdmin::OnLButtonDblClk(int x, int y) {
  const int row = RowAtPoint(y);
  if (row < 0 || !m_doubleClick.IsBound()) return;
  m_doubleClick.Invoke(1230, m_rows[row].tagLow);  // may run a chat window's loop; the rows may change meanwhile
}

void UIListExForCallAdmin::OnMouseMove(int x, int y) {
  const int column = ListHitColumn(x, y);
  if (column >= 0) {
    for (size_t i = 0; i < m_columns.size(); ++i) m_columns[i].hover = static_cast<int>(i) == column;
  } else {
    m_hoverRow = RowAtPoint(y);
    if (m_hoverRow >= 0 && ButtonAtPoint(x)) m_rows[m_hoverRow].hover = true;
  }
  Invalidate();
}

void UIListExForCallAdmin::OnMouseLeave() {
  for (Row& row : m_rows) row.hover = false;
  for (Column& column : m_columns) column.pressed = false;
}

void UIListExForCallAdmin::OnMouseWheel(int, int, float steps) {
  if (m_scroll) m_scroll->WheelRows(steps, m_rowHeight);
}

void UIListExForCallAdmin::OnSetCursor(int x, int y) {
  const bool hand = ListHitColumn(x, y) >= 0 || (RowAtPoint(y) >= 0 && ButtonAtPoint(x));
  SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
}

void UIListExForCallAdmin::PaintHeader(UICanvas& canvas) {
  canvas.FillGradientRect(0xffffffff, 0xffffffff, 0, 0, GetWidth(), m_headerHeight);
  Gdiplus::Font* bold = CreateUIFont(12, true);
  int left = 0;
  for (const Column& column : m_columns) {
    // Pressed wins over hover when both are set.
    const unsigned color = column.pressed ? kPressedTitle : column.hover ? kHoverTitle : kBlack;
    canvas.DrawText(column.title, color, m_textFlags, left + 3, 0, column.width - 6, m_headerHeight, bold);
    left += column.width;
  }
  delete bold;
  canvas.DrawLine(1, m_lineColor, 0, m_headerHeight - 1, GetWidth(), m_headerHeight - 1);
}

void UIListExForCallAdmin::PaintRow(UICanvas& canvas, int index, int y) {
  const Row& row = m_rows[index];
  if (index == m_pressedRow) {
    canvas.FillRect(kHighlight, 0, y, GetWidth(), m_rowHeight);
    // Stays set after this row: the rows below it and later paints use this colour too, until a
    // new or changed call or a disabled list sets another.
    m_textColor = kHighlightText;
  }
  if (!IsEnabledWithParents()) m_textColor = kDisabledText;
  Gdiplus::Font* font = CreateUIFont(12, false);
  int left = 0;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    const Column& column = m_columns[c];
    // The last column is drawn as the button whatever the cells hold, so a row needs one cell
    // fewer than there are columns. A row with fewer still leaves its other columns blank.
    if (c + 1 == m_columns.size()) {
      Gdiplus::Image* image = m_normal;
      // The pressed image needs the selected row, a mouse button still down and a press that began
      // on this row's button.
      if (index == m_pressedRow && m_mouseDown && row.pressed && m_pressed)
        image = m_pressed;
      else if (index == m_hoverRow && row.hover && m_hover)
        image = m_hover;
      if (image) canvas.DrawImageAt(left, y + 4, image);
      canvas.DrawText(L"再次呼叫", m_textColor, m_textFlags, left + 20, y, 80, m_textBoxHeight, font);
    } else if (c < row.cells.size()) {
      canvas.DrawText(row.cells[c], m_textColor, m_textFlags, left + 5, y, column.width - 8, m_textBoxHeight, font);
    }
    left += column.width;
  }
  delete font;
  DrawDashDotDotLine(canvas, kSeparator, 0, GetWidth() - 20, y + m_rowHeight);
}

void UIListExForCallAdmin::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xffffffff, 0, 0, GetWidth(), GetHeight());
  PaintHeader(canvas);
  canvas.Save();
  // Without the clip, a row scrolled halfway out would paint over the header drawn just before.
  canvas.ClipRect(0, m_headerHeight, GetWidth(), GetHeight() - m_headerHeight);
  canvas.MoveOrigin(0, m_headerHeight);
  // Relative to the moved origin, where 0 is the first line under the header. Scrolled by 30, row
  // 0 starts at -30 and ends at -6, so it is skipped; row 1 starts at -6 and shows in part.
  int y = -(m_scroll ? m_scroll->GetPosition() : 0);
  for (size_t i = 0; i < m_rows.size(); ++i, y += m_rowHeight) {
    if (y + m_rowHeight < 0) continue;
    if (y > GetHeight()) break;
    PaintRow(canvas, static_cast<int>(i), y);
  }
  canvas.Restore();
}
