/*
 * Draws a text that also works as a click target: a press sets a flag, and the release fires the
 * stored callback if it lands inside the view.
 */
#include <ui/canvas.h>
#include <ui/label.h>

#include "control_text.h"

UILable::UILable(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h) : UIView(parent, id, x, y, w, h) {}

UILable::UILable(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x, int y, int w, int h)
    : UIView(parent, id, x, y, w, h), m_text(text) {}

void UILable::OnPaint(UICanvas& canvas) {
  DrawControlText(canvas, m_text, EnabledTextColor(*this, m_textColor), m_fontSize, m_bold, kTextVCenter, 0, 0,
                  GetWidth(), GetHeight());
}

void UILable::OnLButtonDown(int, int) {
  m_pressed = true;
  Invalidate();
}

void UILable::OnLButtonUp(int x, int y) {
  // A release whose press began elsewhere is no click, and the flag is cleared either way.
  const bool click = m_pressed && IsInsideView(*this, x, y);
  m_pressed = false;
  if (click) InvokeHolding(this, m_click);
}

void UILableEx::OnSetCursor(int x, int y) { ShowHandCursor(*this, m_handCursor, x, y); }
