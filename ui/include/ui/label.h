/*
 * Keeps a caption's text and look as plain state that the setters pass through Change, beside a
 * click delegate and a pressed flag for the mouse handlers.
 */
#pragma once
// Captions: a line of text, left and vertically centred, that reports a click.
#include <string>

#include <ui/delegate.h>
#include <ui/view.h>

class UILable : public UIView {
 public:
  UILable(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);
  UILable(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, int x, int y, int w, int h);

  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;

  std::wstring GetText() const { return m_text; }
  // Goes through Change, which repaints only on a difference, so setting the same text again is
  // cheap.
  void SetText(const std::wstring& text) { Change(m_text, text); }
  void SetTextColor(unsigned color) { Change(m_textColor, color); }
  void SetFontSize(int size) { Change(m_fontSize, size); }
  void SetBold(bool bold) { Change(m_bold, bold); }
  // Replaces the earlier delegate, so a label has one click receiver at a time.
  void SetClickDelegate(const UIDelegate<>& click) { m_click = click; }
  bool IsPressed() const { return m_pressed; }

 private:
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
  // Plain assignment is enough: the flag is private to a class that does no painting of its own.
  void SetHandCursor(bool hand) { m_handCursor = hand; }

 private:
  bool m_handCursor = false;
};
