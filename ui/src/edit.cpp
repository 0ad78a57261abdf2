// The shared edit: text, font, text rectangle, scrolling, hit testing, mouse, focus and typing.
#include <ui/canvas.h>
#include <ui/edit.h>
#include <ui/fonts.h>
#include <ui/lang_table.h>
#include <win/input.h>

#include <algorithm>
#include <numeric>

namespace {

constexpr wchar_t kMask = L'\u25CF';

}  // namespace

UILineEdit::UILineEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UIView(parent, id, x, y, width, height), m_menu(new UIMenu()) {
  SetDefaultFont();
  m_menu->AddItem(LangTable::GetText(L"复制"), kEditCopyId);
  m_menu->AddItem(LangTable::GetText(L"粘贴"), kEditPasteId);
  m_menu->AddItem(LangTable::GetText(L"剪切"), kEditCutId);
}

UILineEdit::~UILineEdit() {
  if (m_font) ::DeleteObject(m_font);
}

void UILineEdit::Destroy() {
  UIView::Destroy();
  if (m_menu) {
    m_menu->Destroy();
    m_menu.Reset();
  }
}

void UILineEdit::SetText(const std::wstring& text) {
  if (text == m_text) return;
  m_text = text;
  ClearSelection();
  m_caret = static_cast<int>(m_text.size());
  ScrollToCaret();
  Invalidate();
  Notify();
}

// The language's font at the edit's pixel size, as a GDI font for the per-character layout.
void UILineEdit::SetDefaultFont() { SetDefaultFont(12); }

void UILineEdit::SetDefaultFont(int size) {
  m_fontSize = size;
  if (m_font) ::DeleteObject(m_font);
  m_font = CreateUIGdiFont(-m_fontSize);
  ScrollToCaret();
  Invalidate();
}

void UILineEdit::SetCaret(int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(m_text.size()));
  if (caret == m_caret) return;
  m_caret = caret;
  ScrollAndRepaint();
}

void UILineEdit::SetSelection(int start, int end) {
  const int size = static_cast<int>(m_text.size());
  // A negative start or end clears both, so a half-set selection is not stored. Ends past the text
  // are cut: (1, 9) on three characters becomes (1, 3).
  if (start < 0 || end < 0)
    start = end = -1;
  else
    start = std::min(start, size), end = std::min(end, size);
  if (start == m_selStart && end == m_selEnd) return;
  m_selStart = start;
  m_selEnd = end;
  Invalidate();
}

void UILineEdit::SetCentred(bool centred) {
  if (centred == m_centred) return;
  m_centred = centred;
  ScrollAndRepaint();
}

int UILineEdit::LineHeight() {
  UICanvas scratch(1, 1);
  return scratch.GetGdiFontHeight(m_font);
}

UIRect UILineEdit::GetTextRect() {
  UIRect r{5, 2, GetWidth() - 6, GetHeight() - 4};
  // Centres one line in a taller box: at height 30 with a 16 pixel line, r.height is 26, so y
  // becomes 2 + 5 + 1 = 8 and the height 16. A box too low for that keeps the full rectangle.
  const int line = LineHeight();
  if (r.height > line) {
    r.y += (r.height - line) / 2 + 1;
    r.height = line;
  }
  return r;
}

// One mask character per UTF-16 unit, so caret and selection indexes fit the masked and the real
// text alike.
std::wstring UILineEdit::DisplayText() const { return m_password ? std::wstring(m_text.size(), kMask) : m_text; }

int UILineEdit::CharIndexFromPoint(int x, int y) {
  const UIRect r = GetTextRect();
  UICanvas scratch(1, 1);
  // The layout starts m_scroll pixels left of the text rectangle and is widened by the same
  // amount, so its right edge stays at r.width.
  return scratch.CharIndexAtGdi(m_font, DisplayText(), x - r.x, y - r.y, -m_scroll, 0, m_scroll + r.width);
}

// The position is relative to the text rectangle, with y at the caret's bottom: OnPaint draws the
// line above it. Empty centred text has no character to measure, so its caret is put at half the
// width.
POINT UILineEdit::CaretPos(const std::wstring& text) {
  const UIRect r = GetTextRect();
  if (m_centred && text.empty()) return POINT{r.width / 2, LineHeight()};
  UICanvas scratch(1, 1);
  const int caret = std::clamp(m_caret, 0, static_cast<int>(text.size()));
  return scratch.CharPosGdi(m_font, text.substr(0, caret), caret, -m_scroll, 0, m_scroll + r.width);
}

void UILineEdit::ScrollToChar(int index) {
  if (GetWidth() < 10) {
    m_scroll = 0;
    return;
  }
  UICanvas scratch(1, 1);
  const std::wstring display = DisplayText();
  const std::vector<float> widths = scratch.GetCharWidths(display, m_font);
  const int total = static_cast<int>(std::accumulate(widths.begin(), widths.end(), 0.0f));
  int pos = 0;
  if (index > static_cast<int>(widths.size()))
    pos = total;
  else if (index > 0)
    pos = static_cast<int>(std::accumulate(widths.begin(), widths.begin() + index, 0.0f));
  const int t = LineHeight(), w = GetTextRect().width;
  if (m_centred && total <= w) {
    // Text that fits is centred by a negative scroll: 40 pixels in 100 give -30, so drawing starts
    // at x = 30.
    m_scroll = -((w - total) / 2);
    return;
  }
  if (pos + t >= m_scroll + w)
    m_scroll = pos + 3 * t - w;
  else if (pos - t < m_scroll)
    m_scroll = std::max(0, pos - 3 * t);
  else if (m_centred && m_scroll < 0)
    m_scroll = 0;
  if (!m_centred && w > total) m_scroll = 0;
}

void UILineEdit::ScrollAndRepaint() {
  ScrollToCaret();
  Invalidate();
}

// Edits call this last, once text, caret and scroll are settled, so a handler reads the finished
// state.
void UILineEdit::Notify() {
  if (m_change.IsBound()) m_change.Invoke();
}

void UILineEdit::Layout() {
  UIView::Layout();
  ScrollToCaret();
}

void UILineEdit::OnLButtonDown(int x, int y) {
  m_dragging = true;
  // The pressed character becomes the drag's anchor: OnMouseMove changes the selection around
  // m_caret but not m_caret itself.
  m_caret = CharIndexFromPoint(x, y);
  ClearSelection();
  Invalidate();
}

void UILineEdit::OnMouseMove(int x, int y) {
  if (!m_dragging) return;
  const int i = CharIndexFromPoint(x, y);
  if (i < m_caret)
    m_selStart = i, m_selEnd = m_caret;
  else if (i > m_caret)
    m_selStart = m_caret, m_selEnd = i;
  // Follows the mouse, since m_caret stays at the anchor and would not bring the dragged end into
  // view.
  ScrollToChar(i);
  Invalidate();
}

void UILineEdit::OnLButtonUp(int, int) {
  m_dragging = false;
  Invalidate();
}

void UILineEdit::OnLButtonDblClk(int, int) {
  m_selStart = 0;
  m_selEnd = m_caret = static_cast<int>(m_text.size());
  Invalidate();
}

void UILineEdit::OnRButtonDown(int x, int y) {
  const UIRect screen = GetScreenRect();
  switch (UIMenu::TrackPopup(m_menu.get(), screen.x + x, screen.y + y)) {
    case kEditCopyId:
      Copy();
      break;
    case kEditPasteId:
      Paste();
      break;
    case kEditCutId:
      Cut();
      break;
    default:
      break;
  }
  Invalidate();
}

void UILineEdit::OnSetCursor(int, int) { ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM)); }

void UILineEdit::OnSetFocus() {
  m_focused = true;
  if (m_caret < 0) {
    m_caret = static_cast<int>(m_text.size());
    Invalidate();
  }
}

void UILineEdit::OnKillFocus() {
  m_focused = false;
  Invalidate();
}

void UILineEdit::OnChar(const std::wstring& text) { OnImeChar(text); }

void UILineEdit::OnImeChar(const std::wstring& text) {
  // 8 and 13 are Backspace and Enter, which OnKeyDown handles; the line break it passes on is 10
  // and gets through. With Ctrl held the key is a shortcut, not text.
  if (!m_editable || text.empty() || text[0] == 8 || text[0] == L'.' || text[0] == 13 || IsCtrlHeld()) return;
  DeleteSelection();
  if (!FitsUnderLimit(text)) return;
  m_text.insert(static_cast<size_t>(m_caret), text);
  m_caret += static_cast<int>(text.size());
  ScrollAndRepaint();
  Notify();
}

void UILineEdit::OnImeComposition() {
  if (!m_editable) return;
  const UIRect r = GetTextRect();
  const POINT p = CaretPos(m_text);
  SetImePosition(r.x + p.x, r.y + p.y);
}

// Typed text comes whole or not at all, and the halves of a pair that come one call each are
// both refused when the limit has room for the first only.
bool UILineEdit::FitsUnderLimit(const std::wstring& text) const {
  const int size = static_cast<int>(m_text.size());
  if (IsLowSurrogate(text[0]) && (m_caret == 0 || !IsHighSurrogate(m_text[static_cast<size_t>(m_caret) - 1])))
    return false;  // its high half was refused
  if (m_limit < 0) return true;
  if (IsLowSurrogate(text[0])) return true;  // completes a pair that fitted
  // A lone high half reserves room for its low half: with limit 5 and 4 units present it needs 2
  // and is refused; with 3 present it fits, and the low half then passes without a count.
  const int needed = static_cast<int>(text.size()) + (text.size() == 1 && IsHighSurrogate(text[0]) ? 1 : 0);
  return size + needed <= m_limit;
}

// A limit cut keeps both halves of a surrogate pair or neither.
void UILineEdit::InsertAtCaret(const std::wstring& text) {
  m_text.insert(static_cast<size_t>(m_caret), text);
  m_caret += static_cast<int>(text.size());
  if (m_limit < 0 || static_cast<int>(m_text.size()) < m_limit) return;
  size_t keep = static_cast<size_t>(m_limit);
  // With limit 5 and a pair at indexes 4 and 5, keeping 5 units would split it, so 4 are kept.
  if (keep > 0 && keep < m_text.size() && IsHighSurrogate(m_text[keep - 1])) --keep;
  m_text.resize(keep);
  m_caret = static_cast<int>(keep);
}

void UILineEdit::DeleteSelection() {
  if (HasSelection()) {
    m_text.erase(static_cast<size_t>(m_selStart), static_cast<size_t>(m_selEnd - m_selStart));
    m_caret = m_selStart;
  }
  ClearSelection();
}
