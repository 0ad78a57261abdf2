/*
 * Paints the laid-out lines from top to bottom inside the clipped text rectangle, shifted up by
 * the scroll position. Each line names a half-open range of m_items, drawn left to right by their
 * stored widths. Selection colours and the caret come from the same item indices that the input
 * handlers maintain, and GetCaretLook lets a derived class choose how the caret appears.
 */
#include <gdiplus/graphics.h>
#include <ui/canvas.h>
#include <ui/rich_edit.h>

#include <algorithm>

namespace {

constexpr unsigned kSelectionColor = 0xff3399ff, kSelectedTextColor = 0xffffffff;

}  // namespace

void UIRichEdit::OnPaint(UICanvas& canvas) {
  if (m_border) canvas.DrawRect(1, m_borderColor, 0, 0, GetWidth(), GetHeight());
  const UIRect rect = GetTextRect();
  canvas.Save();
  canvas.ClipRect(rect.x, rect.y, rect.width, rect.height);
  canvas.MoveOrigin(rect.x, rect.y);
  canvas.GetGraphics()->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  RichFontCache fonts;
  const CaretLook caret = GetCaretLook();
  int top = -ScrollPosition();
  // With no lines the loop below draws nothing, so an empty box needs its own caret.
  if (m_lines.empty() && caret.shown && caret.everywhere) canvas.DrawLine(1, caret.color, 0, top, 0, top + 18);
  for (const RichTextLine& line : m_lines) {
    const int bottom = top + line.height;
    if (top > rect.height) break;
    // Lines above the view are skipped but still advance top, which places the later ones.
    if (bottom >= 0) {
      int x = 0;
      for (int i = line.first; i < line.end; ++i) {
        const RichTextItem& item = m_items[static_cast<size_t>(i)];
        // Items share the line's bottom edge: a 14-high item in a 20-high line starts 6 below its
        // top.
        const int itemTop = bottom - item.height;
        unsigned color = item.color;
        if (m_editable && i >= m_selStart && i < m_selEnd) {
          canvas.FillRect(kSelectionColor, x, itemTop, item.width, item.height);
          color = kSelectedTextColor;
        }
        canvas.DrawTextEx(item.text, color, 0, x, itemTop, item.width + 1, item.height + 1,
                          fonts.GetFont(item.fontFamily, item.fontSize, Gdiplus::FontStyleRegular));
        if (caret.shown && i == m_caret) canvas.DrawLine(1, caret.color, x, itemTop, x, bottom);
        x += item.width;
      }
      // The item loop stops before line.end, so a caret there needs its own line at the final x.
      if (caret.shown && caret.everywhere && line.end == m_caret && line.end > line.first)
        canvas.DrawLine(1, caret.color, x, bottom - std::min(line.height, m_fontSize), x, bottom);
    }
    top = bottom;
  }
  canvas.Restore();
}
