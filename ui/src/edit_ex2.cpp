// The chat input edit: the dialog edit with an always-on caret and no placeholder.
#include <ui/edit.h>

#include "control_timing.h"

UIEditEx2::UIEditEx2(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UIEditEx(parent, id, x, y, width, height) {}

void UIEditEx2::SetAlwaysOnCaret(bool on) {
  m_alwaysOnCaret = on;
  if (on) {
    UIView::KillTimer(kAlwaysOnCaretTimerId);
    UIView::SetTimer(kAlwaysOnCaretTimerId, kBlinkMilliseconds);
  }
  Invalidate();
}

// A press only marks the caret running, for the hover tip; it starts no timer.
void UIEditEx2::OnLButtonDown(int x, int y) {
  UILineEdit::OnLButtonDown(x, y);
  SetCaretRunning(true);
}

void UIEditEx2::OnMouseLeave() {
  UIEditEx::OnMouseLeave();
  SetCaretRunning(false);
}

bool UIEditEx2::OnTimer(UINT_PTR id) {
  if (id == kCaretTimerId) return UIEditEx::OnTimer(id);
  if (id != kAlwaysOnCaretTimerId) return true;
  if (m_alwaysOnCaret)
    SetCaretPhase(!GetCaretPhase());
  else
    UIView::KillTimer(kAlwaysOnCaretTimerId);
  Invalidate();
  return true;
}
