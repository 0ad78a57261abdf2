/*
 * Holds editable text as a list of one-character items, each with its own font and colour, and
 * breaks them into lines. InsertText, DeleteSelection and Clear change the list and then call
 * Relayout, which measures the items and rebuilds the lines and the scroll range. HitTest and
 * CaretPosition turn points into item indexes and back from those results, so they depend on a
 * current layout. Caret and selection are positions in the item list.
 */
#include <ui/canvas.h>
#include <ui/rich_edit.h>

#include <algorithm>

#include "control_timing.h"

namespace {

constexpr int kTextInset = 3;
constexpr int kWrapReserve = 8;

}  // namespace

// Makes a font once per family, size and style. The cache owns it, and because entries hold the
// font by pointer, earlier results stay valid as the list grows, until the cache goes.
Gdiplus::Font* RichFontCache::GetFont(const std::wstring& family, int size, int style) {
  for (Entry& e : m_entries)
    if (e.size == size && e.family == family && e.style == style) return e.font.get();
  Gdiplus::FontFamily named(family.c_str());
  // A family that is not installed falls back to the generic sans serif, but is stored under the
  // name asked for, so the next request finds it.
  const Gdiplus::FontFamily* chosen = named.IsAvailable() ? &named : Gdiplus::FontFamily::GenericSansSerif();
  auto font = std::make_unique<Gdiplus::Font>(chosen, static_cast<Gdiplus::REAL>(size), style, Gdiplus::UnitPixel);
  m_entries.push_back({family, size, style, std::move(font)});
  return m_entries.back().font.get();
}

UIRichEdit::UIRichEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h)
    : UIView(parent, id, x, y, w, h) {
  m_scroll = Add<UIVScroll>(kScrollId, kWheelStep);
}

void UIRichEdit::Destroy() {
  UIView::Destroy();
  m_items.clear();
  m_lines.clear();
  m_scroll.Reset();
}

void UIRichEdit::Layout() {
  UIView::Layout();
  Relayout();
}

UIRect UIRichEdit::GetTextRect() const {
  return {kTextInset, kTextInset, GetWidth() - 2 * kTextInset, GetHeight() - 2 * kTextInset};
}

void UIRichEdit::InsertText(const std::wstring& text) {
  if (ItemCount() >= m_capacity) return;
  // Cuts the text to the room left: with a capacity of 100 and 97 items, three characters are
  // kept.
  const std::wstring kept = text.substr(0, static_cast<size_t>(m_capacity - ItemCount()));
  DeleteSelection();
  for (wchar_t c : kept) {
    RichTextItem item{std::wstring(1, c), m_textColor, 0, 0, m_fontSize, m_fontFamily};
    // A new character continues the format of the one before the caret; at the very start it takes
    // that of the first item, and in an empty control the defaults. A newline after other text
    // inherits only the family.
    if (m_caret > 0) {
      const RichTextItem& before = m_items[static_cast<size_t>(m_caret - 1)];
      item.fontFamily = before.fontFamily;
      if (c != L'\n') item.color = before.color, item.fontSize = before.fontSize;
    } else if (!m_items.empty()) {
      const RichTextItem& first = m_items.front();
      item.color = first.color, item.fontSize = first.fontSize, item.fontFamily = first.fontFamily;
    }
    m_items.insert(m_items.begin() + m_caret, std::move(item));
    ++m_caret;
  }
  Relayout();
  Invalidate();
}

void UIRichEdit::SetCaret(int caret) {
  caret = std::clamp(caret, 0, ItemCount());
  if (caret == m_caret) return;
  m_caret = caret;
  Invalidate();
}

void UIRichEdit::SetSelection(int start, int end) {
  // One negative bound is enough to clear the selection; bounds past the text are pulled back to
  // its end.
  if (start < 0 || end < 0)
    start = end = -1;
  else
    start = std::min(start, ItemCount()), end = std::min(end, ItemCount());
  if (start == m_selStart && end == m_selEnd) return;
  m_selStart = start;
  m_selEnd = end;
  Invalidate();
}

void UIRichEdit::Clear() {
  m_items.clear();
  m_lines.clear();
  DropSelection();
  m_caret = 0;
  Relayout();
}

std::wstring UIRichEdit::GetText() const {
  std::wstring text;
  for (const RichTextItem& item : m_items) text += item.text;
  return text;
}

std::wstring UIRichEdit::GetSelectedText() const {
  if (m_selStart < 0 || m_selEnd > ItemCount()) return {};
  std::wstring text;
  for (int i = m_selStart; i < m_selEnd; ++i) text += m_items[static_cast<size_t>(i)].text;
  return text;
}

void UIRichEdit::DeleteSelection() {
  if (m_selStart < 0 || m_selStart >= m_selEnd) return;
  m_items.erase(m_items.begin() + m_selStart, m_items.begin() + std::min(m_selEnd, ItemCount()));
  // The end is exclusive: a selection from 3 to 7 removes items 3 to 6 and leaves the caret at 3.
  m_caret = m_selStart;
  DropSelection();
  Relayout();
  Invalidate();
}

// Removes the item and nothing else: the index must be valid, and the caret, layout and repaint
// are left to the caller.
void UIRichEdit::DeleteAt(int index) { m_items.erase(m_items.begin() + index); }

void UIRichEdit::Relayout() {
  m_lines.clear();
  const UIRect rect = GetTextRect();
  // A control 200 wide has a text area of 194 and wraps at 186.
  const int wrapWidth = rect.width - kWrapReserve;
  UICanvas measure(1, 1);
  RichFontCache fonts;
  int x = 0, lineStart = 0, tallest = 0, total = 0;
  // Ends the current line just before the given index and starts the next one there.
  auto close = [&](int end, int height) {
    m_lines.push_back({lineStart, end, height});
    total += height;
    lineStart = end;
    x = 0;
    tallest = 0;
  };
  for (int i = 0; i < ItemCount(); ++i) {
    RichTextItem& item = m_items[static_cast<size_t>(i)];
    const Gdiplus::RectF box = measure.MeasureCharRect(
        item.text.front(), fonts.GetFont(item.fontFamily, item.fontSize, Gdiplus::FontStyleRegular));
    item.width = static_cast<int>(box.Width);
    item.height = static_cast<int>(box.Height);
    if (item.text == L"\n") {
      // A newline belongs to the line it ends; HitTest counts on finding it as that line's last
      // item.
      close(i + 1, std::max(tallest, item.height));
    } else if (x + item.width > wrapWidth && x > 0) {
      // The item opens the next line; the closed one is at least as tall as it.
      close(i, std::max(tallest, item.height));
      // Handles the same item again on the new line. The test for x > 0 keeps this from repeating
      // forever when one item is wider than the wrap width.
      --i;
    } else {
      tallest = std::max(tallest, item.height);
      x += item.width;
    }
  }
  // Collects what follows the last newline; a text that ends in a newline gets no empty line after
  // it.
  if (lineStart < ItemCount()) close(ItemCount(), tallest);
  // The scroll bar is null once Destroy has run.
  if (m_scroll) m_scroll->SetRange(total, rect.height);
}

// Gives the caret index for a point: -2 without any lines, 0 above the text, and the last item's
// index below it.
int UIRichEdit::HitTest(int x, int y) const {
  x -= kTextInset;
  y -= kTextInset;
  if (m_lines.empty()) return -2;
  int top = -ScrollPosition();
  if (y < top) return 0;
  for (const RichTextLine& line : m_lines) {
    const int bottom = top + line.height;
    top = bottom;
    if (bottom <= y) continue;
    int left = 0;
    for (int i = line.first; i < line.end; ++i) {
      const RichTextItem& item = m_items[static_cast<size_t>(i)];
      if (item.text == L"\n") return i;
      // The first three pixels of an item put the caret before it, the rest after it. With items
      // 10 wide, x 12 gives 1 and x 15 gives 2 if a third item exists.
      if (x < left + kTextInset) return i;
      if (x < left + item.width && i + 1 < ItemCount()) return i + 1;
      left += item.width;
    }
    // Right of a line's text the caret goes before the newline, or, on a wrapped line, to its end
    // index, which is the next line's first item.
    return line.end > line.first && IsNewline(line.end - 1) ? line.end - 1 : line.end;
  }
  return m_lines.back().end - 1;
}

int UIRichEdit::LineOf(int index) const {
  for (size_t l = 0; l < m_lines.size(); ++l)
    if (index >= m_lines[l].first && index < m_lines[l].end) return static_cast<int>(l);
  return -1;
}

POINT UIRichEdit::CaretPosition() const {
  const int l = LineOf(m_caret);
  if (l < 0) return {0, 0};
  int y = kTextInset - ScrollPosition();
  for (int k = 0; k <= l; ++k) y += m_lines[static_cast<size_t>(k)].height;
  int x = kTextInset;
  for (int i = m_lines[static_cast<size_t>(l)].first; i < m_caret; ++i) x += m_items[static_cast<size_t>(i)].width;
  return {x, y};
}

int UIRichEdit::NextCaretIndex(int index) const {
  if (index >= ItemCount()) return index;
  if (index + 1 < ItemCount()) return index + 1;
  // The caret does not step past a final newline: with five items, index 4 moves to 5, but stays
  // at 4 if that item is a newline.
  return IsNewline(index) ? index : index + 1;
}
