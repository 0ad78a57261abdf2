// Painting an edit: box, placeholder, text split at the selection, caret.
#include <ui/canvas.h>
#include <ui/edit.h>

namespace {

constexpr unsigned kWhite = 0xffffffff, kPlaceholder = 0xff707070, kSelectionFill = 0xff316ac5;

}  // namespace

void UILineEdit::OnPaint(UICanvas& canvas) {
  canvas.SetAntiAlias(true);
  if (m_border) {
    canvas.FillRoundRect(kWhite, m_cornerSize, 0, 0, GetWidth(), GetHeight());
    canvas.DrawRoundRect(1, m_borderColor, m_cornerSize, 0, 0, GetWidth(), GetHeight());
  } else {
    canvas.FillRect(kWhite, 0, 0, GetWidth(), GetHeight());
  }
  const UIRect r = GetTextRect();
  if (m_text.empty() && !m_focused && ShowsPlaceholder()) {
    canvas.DrawTextGdiLine(m_placeholder, kPlaceholder, kWhite, m_font, r.x, r.y, r.width, r.height);
    return;
  }
  // From here to Restore, coordinates count from the text rectangle's corner, as those from
  // CaretPos do, and the clip hides text scrolled past the edges.
  canvas.Save();
  canvas.ClipRect(r.x, r.y, r.width, r.height);
  canvas.MoveOrigin(r.x, r.y);
  const std::wstring display = DisplayText();
  if (!HidesText()) {
    const int length = static_cast<int>(display.size());
    // Without a selection both ends equal the length, so the first part holds the whole text and
    // the empty others are skipped. In six characters with 2 to 4 selected, the parts are 0 to 2,
    // 2 to 4 and 4 to 6.
    const int start = HasSelection() ? m_selStart : length, end = HasSelection() ? m_selEnd : length;
    struct Part {
      int from, to;
      bool selected;
    };
    const Part parts[] = {{0, start, false}, {start, end, true}, {end, length, false}};
    int x = -m_scroll;
    for (const Part& p : parts) {
      if (p.to <= p.from) continue;
      const std::wstring text = display.substr(static_cast<size_t>(p.from), static_cast<size_t>(p.to - p.from));
      // The measured width sizes the selection fill and also moves x, so the next part starts
      // where this one ends.
      const UIRect m = canvas.MeasureTextBlock(m_font, text, x, 0, m_scroll + r.width, r.height, 0);
      if (p.selected) {
        canvas.FillRect(kSelectionFill, x, 0, m.width, r.height);
        canvas.DrawTextGdiLine(text, kWhite, kSelectionFill, m_font, x, 0, m.width, r.height);
      } else {
        canvas.DrawTextGdiLine(text, UnselectedTextColor(), kWhite, m_font, x, 0, m.width, r.height);
      }
      x += m.width;
    }
  }
  if (ShowsCaret()) {
    const POINT caret = CaretPos(display);
    canvas.DrawLine(1, CaretColor(), caret.x, caret.y - LineHeight(), caret.x, caret.y - 1);
  }
  canvas.Restore();
}
