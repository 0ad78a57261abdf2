#pragma once
// The check box: a two-state picture (unchecked left half, checked right half) and a caption,
// toggled by a click.
#include <string>

#include <ui/delegate.h>
#include <ui/view.h>

class UICheck2 : public UIView {
 public:
  // Takes ownership of the image, which may be null.
  UICheck2(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* image, int x, int y, int width, int height);
  ~UICheck2() override;

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;

  // Called after each toggle by the user; setting m_checked directly calls nothing.
  UIDelegate<> m_click;
  Gdiplus::Image* m_image = nullptr;
  bool m_pressed = false;
  bool m_checked = false;
  std::wstring m_text;
  unsigned m_textColor = kUITextColor;
  int m_fontSize = 14;
};
