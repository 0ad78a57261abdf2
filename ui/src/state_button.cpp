/*
 * Switches a button between its normal, hover and pressed looks and reports a click when press and
 * release both fall inside it.
 */
#include <ui/state_button.h>

#include "control_text.h"

UIStateButton::UIStateButton(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h, int stateAfterClick)
    : UIView(parent, id, x, y, w, h), m_stateAfterClick(stateAfterClick) {}

void UIStateButton::OnLButtonDown(int, int) {
  m_pressed = true;
  m_state = kPressed;
  Invalidate();
}

void UIStateButton::OnMouseMove(int x, int y) {
  if (IsInsideView(*this, x, y) && !m_pressed) SetState(kHover);
}

void UIStateButton::OnLButtonUp(int x, int y) {
  const bool inside = IsInsideView(*this, x, y);
  const bool click = m_pressed && inside;
  m_pressed = false;
  UIRefPtr<UIView> hold(this);  // for the state change after the owner's handler
  if (click) InvokeHolding(this, m_click);
  // This runs after the click handler, so it replaces a state the handler set. A release inside
  // applies m_stateAfterClick even without a click.
  SetState(inside ? m_stateAfterClick : kNormal);
}

void UIStateButton::OnMouseLeave() { SetState(kNormal); }
