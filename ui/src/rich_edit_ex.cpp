// The typing rich edit: focus, a blinking caret and the two operations of the broadcast dialogs.
#include <ui/rich_edit.h>

#include "control_timing.h"

namespace {

constexpr UINT_PTR kBlinkTimerId = 1001;
constexpr int kResetFontSize = 14;

}  // namespace

void UIRichEditEx::AppendLineBreak() {
  std::vector<RichTextItem>& items = Items();
  // An empty box still gets a break; one that already ends in a break is left as it is, so
  // repeated calls do not stack blank lines.
  if (!items.empty() && items.back().text == L"\n") return;
  items.push_back({L"\n", GetTextColor(), 0, 0, GetFontSize(), GetFontFamily()});
  Relayout();
  Invalidate();
}

bool UIRichEditEx::ResetSelectionFontSize() {
  std::vector<RichTextItem>& items = Items();
  const int start = GetSelStart(), end = GetSelEnd();
  // A negative start means nothing is selected, and an end past the items would index outside the
  // vector. Both cases report false and change nothing.
  if (start < 0 || end > static_cast<int>(items.size())) return false;
  for (int i = start; i < end; ++i) items[static_cast<size_t>(i)].fontSize = kResetFontSize;
  Relayout();
  Invalidate();
  return true;
}

void UIRichEditEx::OnLButtonDown(int x, int y) {
  UIRichEdit::OnLButtonDown(x, y);
  if (!IsEditable()) return;
  // Each click restarts the interval, and OnTimer keeps toggling the phase for as long as m_blink
  // stays true.
  UIView::KillTimer(kBlinkTimerId);
  UIView::SetTimer(kBlinkTimerId, kBlinkMilliseconds);
  m_blink = true;
  Invalidate();
}

// A drag over a box without lines, or over a read-only one, stops the blinking.
void UIRichEditEx::OnMouseMove(int x, int y) {
  UIRichEdit::OnMouseMove(x, y);
  if ((HitTest(x, y) < 0 || !IsEditable()) && m_blink) {
    m_blink = false;
    Invalidate();
  }
}

void UIRichEditEx::OnSetFocus() {
  m_focused = true;
  Invalidate();
}

void UIRichEditEx::OnKillFocus() {
  m_focused = false;
  Invalidate();
}

bool UIRichEditEx::OnTimer(UINT_PTR id) {
  if (id != kBlinkTimerId) return true;
  if (m_blink) {
    m_caretPhase = !m_caretPhase;
  } else {
    // The timer ends itself on the first tick after OnMouseMove clears m_blink. Resetting the
    // phase leaves the caret resting in one colour.
    UIView::KillTimer(kBlinkTimerId);
    m_caretPhase = false;
  }
  Invalidate();
  return true;
}

// Blinking swaps opaque black and opaque white rather than hiding the line; focus and editability
// decide whether it shows.
UIRichEdit::CaretLook UIRichEditEx::GetCaretLook() const {
  return {IsEditable() && m_focused, m_caretPhase ? 0xff000000u : 0xffffffffu, true};
}
