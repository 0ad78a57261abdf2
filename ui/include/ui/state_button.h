#pragma once
// The mouse behaviour every button shares: normal, hover and pressed states, a click on a
// release inside after a press.
#include <string>

#include <ui/delegate.h>
#include <ui/view.h>

class UIStateButton : public UIView {
 public:
  enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;

  UIDelegate<> m_click;
  bool m_pressed = false;
  int m_state = kNormal;
  std::wstring m_text;

 protected:
  // stateAfterClick: the state a release inside leaves the button in.
  UIStateButton(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h, int stateAfterClick);
  // Stores the state, repainting when it changed.
  void ChangeState(int state);

 private:
  int m_stateAfterClick;
};
