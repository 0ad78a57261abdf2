#include <ui/canvas.h>
#include <ui/flat_button.h>

#include "control_text.h"

namespace {

constexpr unsigned kUnderlineColor = 0xff069dd5;
constexpr unsigned kChargeHoverTextColor = 0xff53d594;
constexpr unsigned kChargePressedTextColor = 0xff5a5a5a;

bool IsDrawnState(int state) { return state >= UIStateButton::kNormal && state <= UIStateButton::kPressed; }

}  // namespace

UIFlatButton::UIFlatButton(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x, int y, int w, int h)
    : UIStateButton(parent, id, x, y, w, h, kHover) {
  m_text = text;
}

void UIFlatButton::SetText(const std::wstring& text) {
  m_text = text;
  Invalidate();
}

void UIFlatButton::OnPaint(UICanvas& canvas) {
  unsigned textColor = m_normalTextColor;
  if (m_state == kHover) textColor = m_hoverTextColor;
  if (m_state == kPressed) textColor = m_pressedTextColor;
  if (IsDrawnState(m_state)) canvas.FillRect(m_fillColor, 0, 0, m_width, m_height);
  canvas.DrawRect(1, m_borderColor, 0, 0, m_width, m_height);
  DrawControlText(canvas, m_text, textColor, m_fontSize, false, kTextCenter | kTextVCenter, 0, 0, m_width, m_height);
  if (m_underline) canvas.DrawLine(1, kUnderlineColor, 0, m_height, m_width, m_height);
}

UIFlatButtonForCharge::UIFlatButtonForCharge(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x,
                                             int y, int w, int h)
    : UIStateButton(parent, id, x, y, w, h, kHover) {
  m_text = text;
}

void UIFlatButtonForCharge::SetText(const std::wstring& text) {
  m_text = text;
  Invalidate();
}

void UIFlatButtonForCharge::OnPaint(UICanvas& canvas) {
  if (m_state == kNormal) {
    m_fillColor = 0xffffffff;
    m_currentTextColor = m_normalTextColor;
  } else if (m_state == kHover) {
    m_currentTextColor = kChargeHoverTextColor;
  } else if (m_state == kPressed) {
    m_currentTextColor = kChargePressedTextColor;
  }
  if (IsDrawnState(m_state)) canvas.FillRect(m_fillColor, 0, 0, m_width, m_height);
  canvas.DrawRect(1, m_borderColor, 0, 0, m_width, m_height);
  DrawControlText(canvas, m_text, m_currentTextColor, m_fontSize, false, kTextCenter | kTextVCenter, 0, 0, m_width,
                  m_height);
}

void UIFlatButtonForCharge::OnLButtonDown(int x, int y) {
  UIStateButton::OnLButtonDown(x, y);
  InvokeHolding(this, m_press, m_id);
}

void UIFlatButtonForCharge::OnSetCursor(int x, int y) { ShowHandCursor(*this, m_handCursor, x, y); }
