/*
 * Draws scrolling tables of text rows and turns mouse positions into row and button numbers. The
 * base keeps the columns, the rows and the pressed and hovered row, while the derived lists decide
 * where buttons lie, how they look and how a press is reported. A press runs from OnLButtonDown
 * through RowAtPoint, ButtonAtPoint and IsActive to Report, which may call the owner's delegate.
 * After rows are added or removed the owner calls UpdateScrollRange, because the range follows the
 * row count. Painting and hit testing compute the button places separately, so a change to one
 * needs the same change in the other.
 */
#include "cast/cast_lists.h"

#include "common/list_support.h"

#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>
#include <win/input.h>

#include <algorithm>

namespace {

constexpr unsigned kWhite = 0xffffffff;
constexpr unsigned kThemeButton = 0xff007acc, kThemeButtonPressed = 0xff10a70f, kThemeButtonInactive = 0xff293955;
constexpr int kImageSize = 21;
const wchar_t* const kThemeButtons[] = {L"试听", L"编辑", L"删除"};

// The order of the three names is the button order: PaintImageButtons cuts slice b of the strip
// for button b.
Gdiplus::Image* LoadButtonStrip(const wchar_t* suffix) {
  const std::wstring play = std::wstring(L"broadcast/play-broadcast-") + suffix + L".png";
  const std::wstring edit = std::wstring(L"broadcast/edit-broadcast-") + suffix + L".png";
  const std::wstring close = std::wstring(L"broadcast/close-broadcast-") + suffix + L".png";
  return LoadSkinImageStrip(kImageSize, kImageSize, {play.c_str(), edit.c_str(), close.c_str()});
}

}  // namespace

CastListBase::CastListBase(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height,
                           const UIAnchors& scroll)
    : UIView(parent, id, x, y, width, height) {
  m_scroll = UIRefPtr<UIVScroll>(new UIVScroll(this, 0, 5));
  m_scroll->SetThumbColor(0xffa5cdec);
  m_scroll->SetAnchors(scroll.left, scroll.top, scroll.right, scroll.bottom, scroll.width, scroll.height);
}

void CastListBase::ListAddColumn(const std::wstring& title, int width) { m_columns.push_back({title, width}); }

void CastListBase::AddRow(unsigned tagLow, unsigned tagHigh, bool marked, bool system,
                          std::vector<std::wstring> cells) {
  Row row;
  row.cells = std::move(cells);
  row.marked = marked;
  row.system = system;
  row.tagLow = tagLow;
  row.tagHigh = tagHigh;
  m_rows.push_back(std::move(row));
  Invalidate();
}

void CastListBase::RemoveAll() {
  m_rows.clear();
  m_pressedRow = -1;
}

// The key is compared as two halves: 7 matches low 7 with high 0, while -1 matches low 0xffffffff
// with high 0xffffffff. The pressed index is dropped only when it lies past the new end.
void CastListBase::RemoveRowsByTag(int key) {
  const unsigned high = key < 0 ? 0xffffffffu : 0;
  std::erase_if(m_rows,
                [&](const Row& row) { return row.tagLow == static_cast<unsigned>(key) && row.tagHigh == high; });
  if (m_pressedRow >= static_cast<int>(m_rows.size())) m_pressedRow = -1;
}

// The header does not scroll, so the visible extent is the height without it: ten rows of 40 make
// a content of 400 against GetHeight() - 40.
void CastListBase::UpdateScrollRange() {
  UpdateListScroll(m_scroll.get(), static_cast<int>(m_rows.size()) * m_rowHeight, GetHeight() - m_headerHeight);
}

void CastListBase::ScrollTo(int position) {
  if (m_scroll) m_scroll->SetPosition(position);
}

void CastListBase::SetMarked(size_t row, bool marked) {
  if (row < m_rows.size()) m_rows[row].marked = marked;
}

// The header lies over the scrolled rows: a point in it never hits one.
int CastListBase::RowAtPoint(int y) const {
  if (y < m_headerHeight) return -1;
  return ListRowAt(y, ScrollPosition(), static_cast<int>(m_rows.size()), m_rowHeight, m_headerHeight);
}

int CastListBase::ColumnLeft(size_t index) const {
  int left = 0;
  for (size_t i = 0; i < index && i < m_columns.size(); ++i) left += m_columns[i].width;
  return left;
}

// RowAtPoint may give -1, so the row and button tests must stand before m_rows is indexed.
bool CastListBase::HandOver(int x, int y) const {
  const int row = RowAtPoint(y);
  const int button = ButtonAtPoint(x, y);
  return row >= 0 && button >= 0 && IsActive(m_rows[row], button);
}

void CastListBase::Destroy() {
  UIView::Destroy();
  RemoveAll();
  m_scroll = nullptr;
  m_columns.clear();
}

void CastListBase::Layout() {
  UIView::Layout();
  UpdateScrollRange();
}

// A button acts on the press, not on the release. A press on the header or below the last row only
// notes that the mouse is down and leaves the pressed row as it was.
void CastListBase::OnLButtonDown(int x, int y) {
  m_mouseDown = true;
  const int row = RowAtPoint(y);
  if (row < 0) return;
  m_pressedRow = row;
  const int button = ButtonAtPoint(x, y);
  if (button >= 0 && IsActive(m_rows[row], button)) {
    m_rows[row].pressed = {};
    m_rows[row].pressed[button] = true;
    const Row pressed = m_rows[row];  // the owner may refill the rows while it acts
    // Nothing after this call may use the row index, since the rows can be different ones by now;
    // Invalidate does not need it.
    Report(button, pressed);
  }
  Invalidate();
}

// The flags are cleared on every row, not just the pressed one, because rows may have been removed
// or refilled since the press and the old index may name another row.
void CastListBase::OnLButtonUp(int x, int y) {
  for (Row& row : m_rows) row.pressed = {};
  m_mouseDown = false;
  Invalidate();
}

void CastListBase::OnMouseMove(int x, int y) {
  m_hoverRow = RowAtPoint(y);
  const int button = ButtonAtPoint(x, y);
  if (m_hoverRow >= 0 && button >= 0) {
    m_rows[m_hoverRow].hover = {};
    m_rows[m_hoverRow].hover[button] = true;
  }
  Invalidate();
}

void CastListBase::OnMouseLeave() {
  for (Row& row : m_rows) row.hover = {};
}

void CastListBase::OnMouseWheel(int, int, float steps) {
  if (m_scroll) m_scroll->WheelRows(steps, m_rowHeight);
}

void CastListBase::OnSetCursor(int x, int y) { SetCursor(LoadCursorW(nullptr, HandOver(x, y) ? IDC_HAND : IDC_ARROW)); }

void CastListBase::OnPaint(UICanvas& canvas) {
  canvas.FillRect(kWhite, 0, 0, GetWidth(), GetHeight());
  canvas.FillGradientRect(HeaderTopColor(), HeaderBottomColor(), 0, 0, GetWidth(), m_headerHeight);
  Gdiplus::Font* bold = CreateUIFont(12, true);
  int left = 0;
  for (const Column& column : m_columns) {
    canvas.DrawText(column.title, kBlack, m_textFlags, left + 3, 0, TitleWidth(column), m_headerHeight, bold);
    left += column.width;
  }
  delete bold;
  canvas.DrawLine(1, m_lineColor, 0, m_headerHeight - 1, GetWidth(), m_headerHeight - 1);

  // From here on y = 0 is the first pixel below the header, and the clip keeps half-scrolled rows
  // from painting over the titles. Restore at the end undoes both.
  canvas.Save();
  canvas.ClipRect(0, m_headerHeight, GetWidth(), GetHeight() - m_headerHeight);
  canvas.MoveOrigin(0, m_headerHeight);
  Gdiplus::Font* font = CreateUIFont(12, false);
  const bool enabled = IsEnabledWithParents();
  // With a scroll position of 50 and rows of 24, row 0 starts at -50 and row 1 at -26; both end
  // above 0 and are skipped. Row 2 starts at -2 and is the first one drawn. The loop header
  // advances y, so skipped rows count too.
  int y = -ScrollPosition();
  for (size_t i = 0; i < m_rows.size(); ++i, y += m_rowHeight) {
    if (y + m_rowHeight < 0) continue;
    if (y > GetHeight()) break;
    unsigned textColor = kBlack;
    PaintRowBackground(canvas, static_cast<int>(i), y, textColor);
    // Comes after PaintRowBackground, which may set its own text colour; a disabled list overrides
    // that.
    if (!enabled) textColor = kDisabledText;
    left = 0;
    for (size_t c = 0; c < m_columns.size(); ++c) {
      // A row may have fewer cells than there are columns; the remaining columns stay blank but
      // still take their width.
      if (c < m_rows[i].cells.size())
        canvas.DrawText(m_rows[i].cells[c], textColor, 10, left + 5, CellTop(y), m_columns[c].width - 8,
                        m_textBoxHeight, font);
      left += m_columns[c].width;
    }
    PaintButtons(canvas, static_cast<int>(i), y);
    DrawDashDotDotLine(canvas, kSeparator, 0, GetWidth() - 20, y + m_rowHeight);
  }
  delete font;
  canvas.Restore();
}

ImageButtonCastList::ImageButtonCastList(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height,
                                         const UIAnchors& scroll)
    : CastListBase(parent, id, x, y, width, height, scroll) {
  m_normal = LoadButtonStrip(L"n");
  m_hover = LoadButtonStrip(L"m");
  m_pressed = LoadButtonStrip(L"p");
}

// The list owns the three strips it loaded in its constructor and releases them here.
void ImageButtonCastList::Destroy() {
  CastListBase::Destroy();
  DeleteImage(m_normal);
  DeleteImage(m_hover);
  DeleteImage(m_pressed);
}

// A strip holds three pictures side by side, so one 63 pixels wide gives 21. Without a loaded
// strip the nominal size keeps the hit areas usable.
int ImageButtonCastList::ImageWidth() const {
  return m_pressed ? static_cast<int>(m_pressed->GetWidth()) / 3 : kImageSize;
}

// Only the hovered row shows buttons. The pressed picture wins over the hover picture, and that
// over the normal one; a strip that did not load is passed over. An inactive button is left out
// without moving the others: with a spacing of 42 they stand at x, x + 42 and x + 84.
void ImageButtonCastList::PaintImageButtons(UICanvas& canvas, int index, int x, int y) {
  if (index != HoverRow()) return;
  const Row& row = Rows()[index];
  for (int b = 0; b < 3; ++b) {
    if (!IsActive(row, b)) continue;
    Gdiplus::Image* strip = m_normal;
    if (index == PressedRow() && MouseDown() && row.pressed[b] && m_pressed)
      strip = m_pressed;
    else if (row.hover[b] && m_hover)
      strip = m_hover;
    if (!strip) continue;
    const int slice = static_cast<int>(strip->GetWidth()) / 3, height = static_cast<int>(strip->GetHeight());
    canvas.DrawImage(x + b * Spacing(), y + m_rowHeight / 4, slice, height, b * slice, 0, slice, height, strip);
  }
}

UIListEx_nomalcast::UIListEx_nomalcast(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : ImageButtonCastList(parent, id, x, y, width, height, {540, 40, 1, 1, 7, -1}) {}

// For a list 550 wide and an operation width of 126, the buttons start at 424, 466 and 508, each
// 21 wide with both edges included. PaintButtons starts from the width of column 0 instead, so the
// two agree only while that column is as wide as the list. The y is ignored: the callers in the
// base check the row themselves.
int UIListEx_nomalcast::ButtonAtPoint(int x, int y) const {
  const int base = GetWidth() - m_operationWidth;
  for (int b = 0; b < 3; ++b)
    if (x >= base + b * Spacing() && x <= base + b * Spacing() + ImageWidth()) return b;
  return -1;
}

void UIListEx_nomalcast::Report(int button, const Row& row) {
  if (m_rowButton.IsBound()) m_rowButton.Invoke(button, static_cast<int>(row.tagLow));
}

void UIListEx_nomalcast::PaintButtons(UICanvas& canvas, int index, int y) {
  if (!Columns().empty()) PaintImageButtons(canvas, index, Columns()[0].width - m_operationWidth, y);
}

UIListEx_cast::UIListEx_cast(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : ImageButtonCastList(parent, id, x, y, width, height, {215, 40, 1, 1, 7, -1}) {}

int UIListEx_cast::ButtonAtPoint(int x, int y) const {
  // The extra 10 is the part of the list its columns do not cover. With a width of 225 and columns
  // of 40 and 175, this gives 225 - 78 - 10 = 137, and PaintButtons gets 40 + 175 - 78 = 137.
  const int base = GetWidth() - m_operationWidth - 10;
  for (int b = 0; b < 3; ++b)
    if (x >= base + b * Spacing() && x <= base + b * Spacing() + ImageWidth()) return b;
  return -1;
}

void UIListEx_cast::Report(int button, const Row& row) {
  if (m_rowButton.IsBound())
    m_rowButton.InvokeIdIntText(button, static_cast<int>(row.tagLow), row.cells.size() > 1 ? row.cells[1] : L"");
}

void UIListEx_cast::PaintButtons(UICanvas& canvas, int index, int y) {
  if (Columns().empty()) return;
  const size_t last = Columns().size() - 1;
  PaintImageButtons(canvas, index, ColumnLeft(last) + Columns()[last].width - m_operationWidth, y);
}

UIListExForTheme::UIListExForTheme(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : CastListBase(parent, id, x, y, width, height, {370, 30, 1, 1, 8, -1}) {}

// Unlike the image lists, this one checks the row itself, because its HandOver relies on this
// answer alone and a system row ends after button 0. The width of a hit area is the caption width
// measured at the last paint.
int UIListExForTheme::ButtonAtPoint(int x, int y) const {
  const int row = RowAtPoint(y);
  if (row < 0 || y <= m_headerHeight) return -1;
  const int base = GetWidth() - m_operationWidth;
  for (int b = 0; b < 3; ++b) {
    if (b > 0 && Rows()[row].system) break;
    if (x >= base + b * Spacing() && x <= base + b * Spacing() + m_buttonTextWidth) return b;
  }
  return -1;
}

// The third button is reported as 3, since command 2 of the receiving page deletes a single time
// row and 3 deletes the theme.
void UIListExForTheme::Report(int button, const Row& row) {
  if (m_rowButton.IsBound())
    m_rowButton.InvokeIdIntText(button == 2 ? 3 : button, static_cast<int>(row.tagLow),
                                row.cells.empty() ? L"" : row.cells[0]);
}

// The pressed row stays highlighted after the mouse is released, until another row is pressed or
// the rows are cleared.
void UIListExForTheme::PaintRowBackground(UICanvas& canvas, int index, int y, unsigned& textColor) {
  if (index != PressedRow()) return;
  canvas.FillRect(kHighlight, 0, y, GetWidth(), m_rowHeight);
  textColor = kHighlightText;
}

void UIListExForTheme::PaintButtons(UICanvas& canvas, int index, int y) {
  const Row& row = Rows()[index];
  if (Columns().empty() || row.cells.size() < Columns().size()) return;
  Gdiplus::Font* font = CreateUIFont(12, false);
  // One caption stands for all three: each has two characters. ButtonAtPoint uses the result.
  m_buttonTextWidth = canvas.MeasureText(font, L"编辑").Width;
  const bool pressing = index == PressedRow() && MouseDown();
  const int base = GetWidth() - m_operationWidth;
  for (int b = 0; b < 3; ++b) {
    unsigned color = row.system && b > 0 ? kThemeButtonInactive : kThemeButton;
    const bool pressed = pressing && row.pressed[b] && (!row.system || b == 0);
    if (pressed) color = kThemeButtonPressed;
    canvas.DrawText(kThemeButtons[b], color, 10, base + b * Spacing(), y, Spacing(),
                    pressed ? m_rowHeight : m_rowHeight - 2, font);
  }
  delete font;
}

UIListEx_nullhost::UIListEx_nullhost(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : CastListBase(parent, id, x, y, width, height, {-1, 34, 1, 1, 7, -1}) {
  m_textFlags = 10;
  m_boxes = LoadSkinImageStrip(16, 16, {L"logon/uncheck.png", L"logon/check.png"});
}

void UIListEx_nullhost::Destroy() {
  CastListBase::Destroy();
  DeleteImage(m_boxes);
}

// SetMarked does not repaint, so one Invalidate follows the whole loop.
void UIListEx_nullhost::SetAllMarked(bool marked) {
  for (size_t i = 0; i < Rows().size(); ++i) SetMarked(i, marked);
  Invalidate();
}

std::wstring UIListEx_nullhost::GetMarkedNames() const {
  std::wstring names;
  for (const Row& row : Rows()) {
    // Rows without a name cell are skipped, so they add no stray blank.
    if (!row.marked || row.cells.size() < 2) continue;
    if (!names.empty()) names += L" ";
    names += row.cells[1];
  }
  return names;
}

// A press anywhere in the row flips its mark, not just one on the box. A double click arrives here
// as a second press and flips it back. The base then records the pressed row and reports nothing,
// as ButtonAtPoint is -1.
void UIListEx_nullhost::OnLButtonDown(int x, int y) {
  const int row = RowAtPoint(y);
  if (row >= 0) SetMarked(static_cast<size_t>(row), !Rows()[row].marked);
  CastListBase::OnLButtonDown(x, y);
  Invalidate();
}

void UIListEx_nullhost::PaintButtons(UICanvas& canvas, int index, int y) {
  if (!m_boxes) return;
  // A strip 32 wide gives slices of 16: source offset 0 is the unchecked box and 16 the checked
  // one. In a row of 24 a box 16 high sits 4 below the top.
  const int slice = static_cast<int>(m_boxes->GetWidth()) / 2, height = static_cast<int>(m_boxes->GetHeight());
  canvas.DrawImage(10, y + (m_rowHeight - height) / 2, slice, height, Rows()[index].marked ? slice : 0, 0, slice,
                   height, m_boxes);
}
