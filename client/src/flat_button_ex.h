// A flat coloured button with a picture at its left, a centred text and a badge with a number at
// the picture's upper right corner: the call window's button for messages to the front desk.
#pragma once

#include <string>

#include <ui/state_button.h>

class UIFlatButtonEx : public UIStateButton {
 public:
  // Takes the icon strip (normal, hover, pressed side by side); loads the badge picture.
  UIFlatButtonEx(const UIRefPtr<UIView>& parent, int id, const std::wstring& text, Gdiplus::Image* iconStrip, int x,
                 int y, int w, int h);
  ~UIFlatButtonEx() override;

  void SetText(const std::wstring& text);
  void SetCount(int count);
  int Count() const { return m_count; }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  void OnSetCursor(int x, int y) override;

  bool m_handCursor = false;
  unsigned m_normalTextColor = 0xff9ca3ac;
  unsigned m_hoverTextColor = 0xff53d594;
  unsigned m_pressedTextColor = 0xff9ca3ac;
  unsigned m_backgroundColor = 0xff353840;
  unsigned m_borderColor = 0xff353840;
  int m_fontSize = 12;
  bool m_bold = false;

 private:
  void PaintBadge(UICanvas& canvas, int slice);

  Gdiplus::Image* m_icon = nullptr;
  Gdiplus::Image* m_badge = nullptr;
  int m_count = 5;  // shown until the owner sets the real count
};
