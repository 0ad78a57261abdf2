// The two edit classes: the plain one tracks Ctrl itself; the dialog one blinks and tells the
// user how many characters the field still takes.
#include <ui/edit.h>
#include <ui/lang_table.h>
#include <win/input.h>

#include "control_timing.h"

namespace {

// The table's text with its two "%d" filled in order; the text is never used as a format.
std::wstring FillTwoNumbers(std::wstring text, int first, int second) {
  for (int n : {first, second}) {
    const size_t at = text.find(L"%d");
    if (at == std::wstring::npos) break;
    text.replace(at, 2, std::to_wstring(n));
  }
  return text;
}

}  // namespace

UIEdit::UIEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UILineEdit(parent, id, x, y, width, height) {}

void UIEdit::OnKeyDown(UINT key) {
  if (key == VK_CONTROL) m_ctrlHeld = true;
  UILineEdit::OnKeyDown(key);
}

void UIEdit::OnKeyUp(UINT key) {
  if (key == VK_CONTROL) m_ctrlHeld = false;
}

// The Ctrl release may go to another view once the focus has moved; a flag left set would
// make the edit drop all typing.
void UIEdit::OnKillFocus() {
  m_ctrlHeld = false;
  UILineEdit::OnKillFocus();
}

UIEditEx::UIEditEx(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UILineEdit(parent, id, x, y, width, height), m_tip(new UIAirTip()) {
  m_tip->AddText(LangTable::GetText(L""));
}

void UIEditEx::Destroy() {
  UILineEdit::Destroy();
  if (m_tip) {
    m_tip->Destroy();
    m_tip.Reset();
  }
}

bool UIEditEx::IsCtrlHeld() const { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

void UIEditEx::StartBlink() {
  m_caretRunning = true;
  UIView::SetTimer(kCaretTimerId, kBlinkMilliseconds);
}

void UIEditEx::SetFocus() {
  SetFocusedFlag(true);
  ClearSelection();
  StartBlink();
}

void UIEditEx::OnLButtonDown(int x, int y) {
  UILineEdit::OnLButtonDown(x, y);
  StartBlink();
}

void UIEditEx::OnMouseMove(int x, int y) {
  if (IsDragging() || !m_hoverTip) return UILineEdit::OnMouseMove(x, y);
  if (!m_caretRunning) {
    m_tip->SetText(FillTwoNumbers(LangTable::GetText(L"提示：最多可输入%d个字，您还可以输入%d个"), GetLimit(),
                                  GetLimit() - static_cast<int>(GetText().size())));
    const UIRect screen = GetScreenRect();
    m_tip->ShowAt(screen.x + x, screen.y + y + 24);
  } else {
    m_tip->Hide();
    SetFocus();
  }
}

void UIEditEx::OnMouseLeave() {
  if (m_tip) m_tip->Hide();
}

bool UIEditEx::OnTimer(UINT_PTR id) {
  if (id != kCaretTimerId) return true;
  if (m_caretRunning) {
    m_caretPhase = !m_caretPhase;
    Invalidate();
    return true;
  }
  UIView::KillTimer(kCaretTimerId);
  m_caretPhase = false;
  Invalidate();
  return true;
}
