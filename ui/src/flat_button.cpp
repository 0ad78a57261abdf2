/*
 * Two captioned buttons that pick their colours from the state kept by the base class when they
 * paint: fill, border, then centred caption. The first works out its text colour afresh for each
 * paint. The second stores the colours it picks in its members, so they carry over to later
 * paints, and it reports a press as soon as the mouse button goes down.
 */
#include <ui/canvas.h>
#include <ui/flat_button.h>

#include "control_text.h"

namespace {

constexpr unsigned kUnderlineColor = 0xff069dd5;
constexpr unsigned kChargeHoverTextColor = 0xff53d594;
constexpr unsigned kChargePressedTextColor = 0xff5a5a5a;

// A range test, so it holds only while the drawn states lie together between kNormal and kPressed.
// In other states the fill is skipped, but border and caption are still drawn.
bool IsDrawnState(int state) { return state >= UIStateButton::kNormal && state <= UIStateButton::kPressed; }

}  // namespace

UIFlatButton::UIFlatButton(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x, int y, int w, int h)
    : UIStateButton(parent, id, x, y, w, h, kHover) {
  SetText(text);
}

void UIFlatButton::SetTextColors(unsigned normal, unsigned hover, unsigned pressed) {
  if (normal == m_normalTextColor && hover == m_hoverTextColor && pressed == m_pressedTextColor) return;
  m_normalTextColor = normal;
  m_hoverTextColor = hover;
  m_pressedTextColor = pressed;
  Invalidate();
}

void UIFlatButton::OnPaint(UICanvas& canvas) {
  unsigned textColor = m_normalTextColor;
  if (GetState() == kHover) textColor = m_hoverTextColor;
  if (GetState() == kPressed) textColor = m_pressedTextColor;
  if (IsDrawnState(GetState())) canvas.FillRect(m_fillColor, 0, 0, GetWidth(), GetHeight());
  canvas.DrawRect(1, m_borderColor, 0, 0, GetWidth(), GetHeight());
  DrawControlText(canvas, GetText(), textColor, m_fontSize, false, kTextCenter | kTextVCenter, 0, 0, GetWidth(),
                  GetHeight());
  if (m_underline) canvas.DrawLine(1, kUnderlineColor, 0, GetHeight(), GetWidth(), GetHeight());
}

UIFlatButtonForCharge::UIFlatButtonForCharge(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x,
                                             int y, int w, int h)
    : UIStateButton(parent, id, x, y, w, h, kHover) {
  SetText(text);
}

void UIFlatButtonForCharge::OnPaint(UICanvas& canvas) {
  // Hover and pressed leave m_fillColor as it was, and any other state also keeps the last text
  // colour.
  if (GetState() == kNormal) {
    m_fillColor = 0xffffffff;
    m_currentTextColor = m_normalTextColor;
  } else if (GetState() == kHover) {
    m_currentTextColor = kChargeHoverTextColor;
  } else if (GetState() == kPressed) {
    m_currentTextColor = kChargePressedTextColor;
  }
  if (IsDrawnState(GetState())) canvas.FillRect(m_fillColor, 0, 0, GetWidth(), GetHeight());
  canvas.DrawRect(1, m_borderColor, 0, 0, GetWidth(), GetHeight());
  DrawControlText(canvas, GetText(), m_currentTextColor, m_fontSize, false, kTextCenter | kTextVCenter, 0, 0,
                  GetWidth(), GetHeight());
}

void UIFlatButtonForCharge::OnLButtonDown(int x, int y) {
  UIStateButton::OnLButtonDown(x, y);
  // Last, because the handler may drop this button; InvokeHolding keeps it alive until the call
  // returns.
  InvokeHolding(this, m_press, GetId());
}

void UIFlatButtonForCharge::OnSetCursor(int x, int y) { ShowHandCursor(*this, m_handCursor, x, y); }
