#pragma once
// Captions: a line of text, left and vertically centred, that reports a click.
#include <string>

#include <ui/delegate.h>
#include <ui/view.h>

class UILable : public UIView {
 public:
  UILable(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);

  void SetText(const std::wstring& text);
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;

  UIDelegate<> m_click;
  bool m_pressed = false;
  std::wstring m_text;
  unsigned m_textColor = kUITextColor;
  int m_fontSize = 14;
  bool m_bold = false;
};

// A caption that can show the hand cursor, for links.
class UILableEx : public UILable {
 public:
  using UILable::UILable;
  void OnSetCursor(int x, int y) override;

  bool m_handCursor = false;
};
