#include "seat_controls.h"

#include <win/input.h>

namespace seat {

void UIButton4::OnSetCursor(int x, int y) {
  const bool inside = x >= 0 && y >= 0 && x < m_width && y < m_height;
  ::SetCursor(::LoadCursorW(nullptr, m_handCursor && inside ? IDC_HAND : IDC_ARROW));
}

void UIFlatButton::OnPaint(UICanvas& canvas) {
  const bool underline = m_underline;
  m_underline = false;  // the seat's flat buttons look the same selected or not
  ::UIFlatButton::OnPaint(canvas);
  m_underline = underline;
}

}  // namespace seat
