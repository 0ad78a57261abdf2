/*
 * Keeps a table of seats, draws it and turns mouse input into selections and commands. The owner
 * adds columns, fills rows whose first two cells are name and address, then calls
 * UpdateScrollRange. The mouse handlers map a point to a column, row or button with the hit tests
 * and set flags in the rows and columns, which OnPaint later draws from. Title clicks, row buttons
 * and the menu leave through delegates. Hit tests and painting share the header height, row
 * height, scroll position and column widths, so a change to the geometry has to reach both.
 */
#include "evasion/host_list.h"

#include "common/list_support.h"

#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/lang_table.h>
#include <ui/menu.h>
#include <ui/skin.h>
#include <win/input.h>

namespace {

constexpr unsigned kPlainHeader = 0xffebf2f9;
constexpr int kButtonWidth = 60, kButtonHeight = 20, kMenuFreeBottom = 24;

// The argument order fixes the button numbers: shut-down fills the first 60 pixels of the strip
// and restart the next 60, and PaintRow cuts out button b at b * kButtonWidth.
Gdiplus::Image* LoadButtons(const wchar_t* shutdown, const wchar_t* restart) {
  return LoadSkinImageStrip(kButtonWidth, kButtonHeight, {shutdown, restart});
}

// Items joined by "|": the first replaces the text, each further one is appended.
void Join(std::wstring& out, int count, const std::wstring& item) {
  // The count decides, not whether out is empty, so text the caller left in out is dropped with
  // the first item. A and then B give "A|B".
  if (count == 0)
    out = item;
  else
    out += L"|" + item;
}

}  // namespace

UIListEx::UIListEx(const UIRefPtr<UIView>& parent, int id, bool operationMode, int x, int y, int width, int height)
    : UIView(parent, id, x, y, width, height), m_operationMode(operationMode) {
  m_normal = LoadButtons(L"chargeview/icon/btn-shutdown-n.png", L"chargeview/icon/btn-restart-n.png");
  m_hoverImages = LoadButtons(L"chargeview/icon/btn-shutdown-m.png", L"chargeview/icon/btn-restart-m.png");
  m_pressedImages = LoadButtons(L"chargeview/icon/btn-shutdown-p.png", L"chargeview/icon/btn-restart-p.png");
  m_scroll = UIRefPtr<UIVScroll>(new UIVScroll(this, 0, 5));
  m_scroll->SetThumbColor(m_lineColor);
  // The bar keeps the left edge it gets here, whatever width the owner gives the list later.
  if (operationMode)
    m_scroll->SetAnchors(770, 49, 1, 1, 7, -1);
  else
    m_scroll->SetAnchors(390, 55, 1, 1, -1, -1);
  // Only a list built in operation mode gets the menu. SetOperationMode creates none, which is why
  // OnRButtonDown tests m_menu as well as the mode.
  if (operationMode) {
    m_menu = UIRefPtr<UIMenu>(new UIMenu());
    m_menu->AddItem(LangTable::GetText(L"添加为白名单"), kAddSelectedToWhiteList);
  }
}

void UIListEx::ListAddColumn(const std::wstring& title, int width) { m_columns.push_back({title, width}); }

// Adding a row neither recomputes the scroll range nor repaints, so a refill pays for both once,
// when the caller has added its last row.
void UIListEx::AddRow(unsigned long long tag, bool marked, std::vector<std::wstring> cells) {
  Row row;
  row.cells = std::move(cells);
  row.marked = marked;
  row.tag = tag;
  m_rows.push_back(std::move(row));
}

void UIListEx::RemoveAll() {
  m_rows.clear();
  // The index names a position, not a seat; kept, it would point at whichever row takes that place
  // in the next fill.
  m_pressedRow = -1;
  m_dragStart = -1;
}

// The content height is set against the space below the header: 20 rows of 40 make 800 pixels, and
// a list 450 high with a header of 50 shows 400 of them.
void UIListEx::UpdateScrollRange() {
  UpdateListScroll(m_scroll.get(), static_cast<int>(m_rows.size()) * m_rowHeight, GetHeight() - m_headerHeight);
}

void UIListEx::ScrollTo(int position) {
  if (!m_scroll) return;
  m_scroll->SetPosition(position);
  Invalidate();
}

void UIListEx::SetOperationMode(bool on) { Change(m_operationMode, on); }

bool UIListEx::ContainsHost(const std::wstring& name) const {
  for (const Row& row : m_rows)
    if (!row.cells.empty() && row.cells[0] == name) return true;
  return false;
}

std::wstring UIListEx::GetSecondCell(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].cells.size() < 2) return {};
  return m_rows[row].cells[1];
}

namespace {

// The tab keeps name and address apart, so that "ab" with "c" and "a" with "bc" give different
// keys. A row without an address has the empty key, which SelectedSeats leaves out, so SelectSeats
// never selects such a row from that set.
std::wstring SeatKey(const UIListEx::Row& row) {
  return row.cells.size() < 2 ? std::wstring() : row.cells[0] + L'\t' + row.cells[1];
}

}  // namespace

std::set<std::wstring> UIListEx::SelectedSeats() const {
  std::set<std::wstring> seats;
  for (const Row& row : m_rows)
    if (row.selected && !SeatKey(row).empty()) seats.insert(SeatKey(row));
  return seats;
}

// Sets the flag of every row both ways: a row whose seat is not in the set loses its selection.
void UIListEx::SelectSeats(const std::set<std::wstring>& seats) {
  for (Row& row : m_rows) row.selected = seats.count(SeatKey(row)) > 0;
}

int UIListEx::CountSelected() const {
  int count = 0;
  for (const Row& row : m_rows) count += row.selected ? 1 : 0;
  return count;
}

// Returns the number of rows in the list, not the number that had been selected.
int UIListEx::ClearSelection() {
  for (Row& row : m_rows) row.selected = false;
  return static_cast<int>(m_rows.size());
}

// Gives "name:address" items joined by "|". With nothing selected out stays as the caller passed
// it, so the returned count has to be checked before the text is used.
int UIListEx::GetSelectedHosts(std::wstring& out) const {
  int count = 0;
  for (const Row& row : m_rows) {
    if (!row.selected || row.cells.size() < 2) continue;
    Join(out, count++, row.cells[0] + L":" + row.cells[1]);
  }
  return count;
}

// A selected row too short to have the column is skipped and not counted, so the result can be
// lower than CountSelected. As in GetSelectedHosts, out is untouched when the result is 0.
int UIListEx::JoinSelectedColumn(size_t column, std::wstring& out) const {
  int count = 0;
  for (const Row& row : m_rows) {
    if (!row.selected || row.cells.size() <= column) continue;
    Join(out, count++, row.cells[column]);
  }
  return count;
}

int UIListEx::RowAtPoint(int y) const {
  const int offset = ScrollPosition() + y - m_headerHeight;
  // Tested before the division, which rounds toward zero: an offset of -10 would otherwise become
  // row 0. With no scrolling, a header of 50 and rows of 40, y 95 gives offset 45 and row 1.
  if (offset < 0) return -1;
  const int row = offset / m_rowHeight;
  return row < static_cast<int>(m_rows.size()) ? row : -1;
}

int UIListEx::ListHitColumn(int x, int y) const {
  if (y < 0 || y >= m_headerHeight) return -1;
  int left = 0;
  // Each column owns its left edge but not its right one: with widths 100 and 80, x 99 is column
  // 0, x 100 is column 1 and x 180 is past the last, giving -1.
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (x >= left && x < left + m_columns[i].width) return static_cast<int>(i);
    left += m_columns[i].width;
  }
  return -1;
}

int UIListEx::ButtonAtPoint(int x, int y) const {
  if (!m_operationMode || m_columns.empty() || y <= 50) return -1;
  const int last = m_columns.back().width, width = GetWidth();
  // The last column is taken to end at the right edge of the list, so the column widths should add
  // up to its width. Below a width of 2 the half used as divisor would be 0.
  if (x < width - last || x >= width || last < 2) return -1;
  const int button = (x - (width - last)) / (last / 2);
  // An odd width leaves one spare pixel: in a column of 201 the half is 100, and offset 200 gives
  // 2, which counts as no button.
  return button <= 1 ? button : -1;
}

// The clicked row is toggled even without Ctrl, so a plain click on the only selected row leaves
// nothing selected. The caller must pass a valid index.
void UIListEx::SelectByClick(int row) {
  m_rows[row].selected = !m_rows[row].selected;
  m_pressedRow = row;
  if (m_ctrlHeld) return;
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (static_cast<int>(i) != row) m_rows[i].selected = false;
}

void UIListEx::FireRowButton(int row, int button) {
  if (!m_rowButton.IsBound()) return;
  const Row& r = m_rows[row];
  // The button number is turned into the delegate's code: 0 on the left becomes 1, shut down, and
  // 1 becomes 0, restart. The conditionals build new strings, so the handler's texts do not refer
  // into m_rows.
  m_rowButton.InvokeIdTwoTexts(button == 0 ? 1 : 0, r.cells.empty() ? L"" : r.cells[0],
                               r.cells.size() < 2 ? L"" : r.cells[1]);
}

void UIListEx::FireMenuCommand(int command) {
  if (m_menuCommand.IsBound()) m_menuCommand.InvokeIdText(command, L"");
}

void UIListEx::OnLButtonDown(int x, int y) {
  m_mouseDown = true;
  const int column = ListHitColumn(x, y);
  if (column >= 0) {
    for (size_t i = 0; i < m_columns.size(); ++i) m_columns[i].pressed = static_cast<int>(i) == column;
    if (m_headerClick.IsBound()) m_headerClick.Invoke(column);  // may refill the rows
  }
  // Looked up only after the header delegate has run, because a refill there would make an earlier
  // index stale or out of range.
  const int row = RowAtPoint(y);
  if (row < 0) {
    ClearSelection();
    Invalidate();
    return;
  }
  SelectByClick(row);
  m_dragStart = row;
  const int button = ButtonAtPoint(x, y);
  if (button >= 0) {
    // The flags are set before the delegate is called, and no row is touched after it returns, so
    // its handler may refill the list.
    m_rows[row].pressed[button] = true;
    m_rows[row].pressed[1 - button] = false;
    FireRowButton(row, button);
  }
  Invalidate();
}

void UIListEx::OnLButtonUp(int x, int y) {
  for (Row& row : m_rows) row.pressed[0] = row.pressed[1] = false;
  if (ListHitColumn(x, y) >= 0)
    for (Column& column : m_columns) column.pressed = false;
  m_mouseDown = false;
  m_dragStart = -1;
  Invalidate();
}

// The menu needs a selection to act on and stays away from the bottom 24 pixels. TrackPopup takes
// screen coordinates and returns the chosen command; any other result ends here without firing.
void UIListEx::OnRButtonDown(int x, int y) {
  if (!m_operationMode || !m_menu || CountSelected() == 0) return;
  if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight() - kMenuFreeBottom) return;
  const UIRect screen = GetScreenRect();
  if (UIMenu::TrackPopup(m_menu.get(), screen.x + x, screen.y + y) != kAddSelectedToWhiteList) return;
  FireMenuCommand(kAddSelectedToWhiteList);
  if (m_menu->GetHWND()) ::ShowWindow(m_menu->GetHWND(), SW_HIDE);
}

void UIListEx::OnMouseMove(int x, int y) {
  const int column = ListHitColumn(x, y);
  if (column >= 0)
    for (size_t i = 0; i < m_columns.size(); ++i) m_columns[i].hover = static_cast<int>(i) == column;
  const int row = RowAtPoint(y);
  if (m_mouseDown) {
    // A drag only adds rows: each move selects the row under the pointer, and moving back over a
    // row does not deselect it.
    if (row >= 0) m_rows[row].selected = true;
  } else {
    m_hoverRow = row;
    const int button = row >= 0 ? ButtonAtPoint(x, y) : -1;
    if (button >= 0) {
      // Hover flags left on rows the pointer has passed do not show, since PaintRow also asks for
      // m_hoverRow.
      m_rows[row].hover[button] = true;
      m_rows[row].hover[1 - button] = false;
    }
  }
  Invalidate();
}

void UIListEx::OnMouseLeave() {
  for (Row& row : m_rows) row.hover[0] = row.hover[1] = false;
  for (Column& column : m_columns) column.pressed = false;
}

void UIListEx::OnMouseWheel(int, int, float steps) {
  if (m_scroll) m_scroll->WheelRows(steps, m_rowHeight);
}

void UIListEx::OnSetCursor(int x, int y) {
  SetCursor(LoadCursorW(nullptr, ListHitColumn(x, y) >= 0 ? IDC_HAND : IDC_ARROW));
}

void UIListEx::OnKeyDown(UINT key) {
  if (key == VK_CONTROL) m_ctrlHeld = true;
}

void UIListEx::OnKeyUp(UINT key) {
  if (key == VK_CONTROL) m_ctrlHeld = false;
}

void UIListEx::Destroy() {
  UIView::Destroy();
  RemoveAll();
  m_scroll = nullptr;
  if (m_menu) {
    m_menu->Destroy();
    m_menu = nullptr;
  }
  DeleteImage(m_normal);
  DeleteImage(m_hoverImages);
  DeleteImage(m_pressedImages);
  m_columns.clear();
}

// The base class lays out first, so the scroll range is computed from the height that results.
void UIListEx::Layout() {
  UIView::Layout();
  UpdateScrollRange();
}

void UIListEx::PaintHeader(UICanvas& canvas) {
  const unsigned fill = m_operationMode ? 0xffffffff : kPlainHeader;
  canvas.FillGradientRect(fill, fill, 0, 0, GetWidth(), m_headerHeight);
  Gdiplus::Font* bold = CreateUIFont(12, true);
  int left = 0;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    const Column& column = m_columns[i];
    const unsigned color = column.pressed ? kPressedTitle : column.hover ? kHoverTitle : kBlack;
    // The first title is tested first, so a single column gets the indent of 30 and not the third
    // of its width meant for the last of several.
    const int indent = i == 0 ? 30 : (i + 1 == m_columns.size() && m_columns.size() > 1) ? column.width / 3 : 3;
    canvas.DrawText(column.title, color, m_textFlags, left + indent, 0, column.width - 6, m_headerHeight, bold);
    left += column.width;
  }
  delete bold;
  canvas.DrawLine(1, m_lineColor, 0, m_headerHeight - 1, GetWidth(), m_headerHeight - 1);
}

void UIListEx::PaintRow(UICanvas& canvas, const Row& row, int index, int y, unsigned textColor, Gdiplus::Font* font) {
  int left = 0;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    const Column& column = m_columns[c];
    // In operation mode the last column holds the buttons, and a cell text at that position is not
    // drawn.
    if (m_operationMode && c + 1 == m_columns.size()) {
      const int x0 = left + 10, xs[2] = {x0, x0 + column.width / 2 - 20};
      for (int b = 0; b < 2; ++b) {
        Gdiplus::Image* strip = m_normal;
        // Pressed wins over hover, and a strip that is missing falls through to the next choice,
        // ending at the normal one.
        if (index == m_pressedRow && m_mouseDown && row.pressed[b] && m_pressedImages)
          strip = m_pressedImages;
        else if (index == m_hoverRow && row.hover[b] && m_hoverImages)
          strip = m_hoverImages;
        if (strip)
          canvas.DrawImage(xs[b], y + 10, kButtonWidth, kButtonHeight, b * kButtonWidth, 0, kButtonWidth, kButtonHeight,
                           strip);
      }
    } else if (c < row.cells.size()) {
      canvas.DrawText(row.cells[c], textColor, m_textFlags, left + (c == 0 ? 20 : 5), y, column.width - 8,
                      m_textBoxHeight, font);
    }
    left += column.width;
  }
}

void UIListEx::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xffffffff, 0, 0, GetWidth(), GetHeight());
  Gdiplus::Font* font = CreateUIFont(12, false);
  PaintHeader(canvas);
  canvas.Save();
  canvas.ClipRect(0, m_headerHeight, GetWidth(), GetHeight() - m_headerHeight);
  // From here y 0 is the first pixel below the header, so rows start at minus the scroll position.
  // Scrolled by 100 with rows of 40, rows 0 and 1 end above the clip and row 2 starts at -20.
  canvas.MoveOrigin(0, m_headerHeight);
  const bool enabled = IsEnabledWithParents();
  int y = -ScrollPosition();
  // Only the visible rows cost a paint.
  for (size_t i = 0; i < m_rows.size(); ++i, y += m_rowHeight) {
    if (y + m_rowHeight < 0) continue;
    if (y > GetHeight()) break;
    const Row& row = m_rows[i];
    unsigned color = kBlack;
    if (row.selected) {
      canvas.FillRect(kHighlight, 0, y, GetWidth() - 10, m_rowHeight);
      color = kHighlightText;
    }
    // Comes after the selection colour so that a disabled list greys the text of selected rows
    // too.
    if (!enabled) color = kDisabledText;
    PaintRow(canvas, row, static_cast<int>(i), y, color, font);
    DrawDashDotDotLine(canvas, kSeparator, 0, GetWidth() - 20, y + m_rowHeight);
  }
  canvas.Restore();
  delete font;
}
