#pragma once
// Buttons drawn as a filled, bordered rectangle with a centred caption; a click leaves the hover look.
#include <string>

#include <ui/state_button.h>

class UIFlatButton : public UIStateButton {
 public:
  // Without a place the owner sets it later (SetRect or SetAnchors).
  UIFlatButton(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x = 0, int y = 0, int w = 0,
               int h = 0);
  void SetText(const std::wstring& text);
  void OnPaint(UICanvas& canvas) override;

  unsigned m_normalTextColor = 0xff9ca3ac;
  unsigned m_hoverTextColor = 0xff53d594;
  unsigned m_pressedTextColor = 0xff9ca3ac;
  unsigned m_fillColor = 0xff353840;
  unsigned m_borderColor = 0xff353840;
  int m_fontSize = 12;
  bool m_underline = false;
};

// The amount buttons of the charge page: white, tell their owner their id at the press.
class UIFlatButtonForCharge : public UIStateButton {
 public:
  UIFlatButtonForCharge(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x = 0, int y = 0,
                        int w = 0, int h = 0);
  void SetText(const std::wstring& text);
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnSetCursor(int x, int y) override;

  UIDelegate<int> m_press;
  bool m_handCursor = false;
  unsigned m_normalTextColor = kUITextColor;
  unsigned m_currentTextColor = kUITextColor;
  unsigned m_fillColor = 0xffffffff;
  unsigned m_borderColor = 0xffa5cdec;
  int m_fontSize = 12;
};
