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

  void SetClickDelegate(const UIDelegate<>& click) { m_click = click; }
  bool IsPressed() const { return m_pressed; }
  int GetState() const { return m_state; }
  // Stores the state, repainting when it changed.
  void SetState(int state) { Change(m_state, state); }
  std::wstring GetText() const { return m_text; }
  void SetText(const std::wstring& text) { Change(m_text, text); }

 protected:
  // stateAfterClick: the state a release inside leaves the button in.
  UIStateButton(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h, int stateAfterClick);
  const UIDelegate<>& GetClickDelegate() const { return m_click; }
  void SetPressed(bool pressed) { m_pressed = pressed; }

 private:
  UIDelegate<> m_click;
  bool m_pressed = false;
  int m_state = kNormal;
  std::wstring m_text;
  int m_stateAfterClick;
};
