#pragma once
// Buttons drawn from a strip of equal cells side by side, one per state, with a centred caption.
#include <string>

#include <ui/state_button.h>

// Owns the strip and deletes it in Destroy (or the destructor when Destroy never ran).
class UIStripButton : public UIStateButton {
 public:
  ~UIStripButton() override;
  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  void SetTextColor(unsigned color) { Change(m_textColor, color); }
  void SetFontSize(int size) { Change(m_fontSize, size); }

 protected:
  // The size is one cell of the strip, 0 x 0 without one.
  UIStripButton(const UIRefPtr<UIView>& parent, int id, int x, int y, Gdiplus::Image* strip, int cells);

 private:
  Gdiplus::Image* m_image = nullptr;
  unsigned m_textColor = kUITextColor;
  int m_fontSize = 14;
  int m_cells;
};

// Normal, hover, pressed.
class UIButton3 : public UIStripButton {
 public:
  UIButton3(const UIRefPtr<UIView>& parent, int id, int x, int y, Gdiplus::Image* strip);
  void OnSetCursor(int x, int y) override;
  void SetHandCursor(bool hand) { m_handCursor = hand; }

 private:
  bool m_handCursor = false;
};

// Normal, hover, pressed, disabled; the disabled cell whenever the button or an ancestor is disabled.
class UIButton4 : public UIStripButton {
 public:
  UIButton4(const UIRefPtr<UIView>& parent, int id, int x, int y, Gdiplus::Image* strip);
};

// The drop button of a combo box: also tells its owner at the press, and repaints on every mouse event.
class UIComboxButton : public UIButton4 {
 public:
  using UIButton4::UIButton4;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void SetPressDelegate(const UIDelegate<>& press) { m_press = press; }

 private:
  UIDelegate<> m_press;
};
