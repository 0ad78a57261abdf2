// The seat client's own takes on two toolkit controls: a four-state picture button that can show
// the hand cursor (the call buttons), and a flat button that never draws the selection line.
#pragma once

#include <ui/flat_button.h>
#include <ui/image_button.h>

namespace seat {

class UIButton4 : public ::UIButton4 {
 public:
  using ::UIButton4::UIButton4;
  void OnSetCursor(int x, int y) override;

  bool m_handCursor = false;
};

class UIFlatButton : public ::UIFlatButton {
 public:
  using ::UIFlatButton::UIFlatButton;
  void OnPaint(UICanvas& canvas) override;
};

}  // namespace seat
