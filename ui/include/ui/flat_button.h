#pragma once
// Buttons drawn as a filled, bordered rectangle with a centred caption; a click leaves the hover look.
#include <string>

#include <ui/state_button.h>

class UIFlatButton : public UIStateButton {
 public:
  // Without a place the owner sets it later (SetRect or SetAnchors).
  UIFlatButton(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x = 0, int y = 0, int w = 0,
               int h = 0);
  void OnPaint(UICanvas& canvas) override;

  // Text colours of the normal, hover and pressed states.
  void SetTextColors(unsigned normal, unsigned hover, unsigned pressed);
  void SetNormalTextColor(unsigned color) { SetTextColors(color, m_hoverTextColor, m_pressedTextColor); }
  void SetFillColor(unsigned color) { Change(m_fillColor, color); }
  // 0 draws no border.
  void SetBorderColor(unsigned color) { Change(m_borderColor, color); }
  void SetFontSize(int size) { Change(m_fontSize, size); }
  // The selection mark: a line along the bottom edge.
  void SetUnderline(bool underline) { Change(m_underline, underline); }
  bool HasUnderline() const { return m_underline; }

 protected:
  bool m_underline = false;

 private:
  unsigned m_normalTextColor = 0xff9ca3ac;
  unsigned m_hoverTextColor = 0xff53d594;
  unsigned m_pressedTextColor = 0xff9ca3ac;
  unsigned m_fillColor = 0xff353840;
  unsigned m_borderColor = 0xff353840;
  int m_fontSize = 12;
};

// The amount buttons of the charge page: white, tell their owner their id at the press.
class UIFlatButtonForCharge : public UIStateButton {
 public:
  UIFlatButtonForCharge(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x = 0, int y = 0,
                        int w = 0, int h = 0);
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnSetCursor(int x, int y) override;

  void SetPressDelegate(const UIDelegate<int>& press) { m_press = press; }
  void SetHandCursor(bool hand) { m_handCursor = hand; }
  void SetNormalTextColor(unsigned color) { Change(m_normalTextColor, color); }
  void SetFillColor(unsigned color) { Change(m_fillColor, color); }
  void SetBorderColor(unsigned color) { Change(m_borderColor, color); }
  void SetFontSize(int size) { Change(m_fontSize, size); }
  // The colour of the caption at the last paint.
  unsigned GetCurrentTextColor() const { return m_currentTextColor; }

 private:
  UIDelegate<int> m_press;
  bool m_handCursor = false;
  unsigned m_normalTextColor = kUITextColor;
  unsigned m_currentTextColor = kUITextColor;
  unsigned m_fillColor = 0xffffffff;
  unsigned m_borderColor = 0xffa5cdec;
  int m_fontSize = 12;
};
