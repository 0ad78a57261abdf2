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
  // With its caption; without a place the owner sets it later.
  UICheck2(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* image, const std::wstring& text, int x = 0,
           int y = 0, int width = 0, int height = 0);
  ~UICheck2() override;

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;

  // Called after each toggle by the user; SetChecked calls nothing.
  void SetClickDelegate(const UIDelegate<>& click) { m_click = click; }
  bool IsChecked() const { return m_checked; }
  void SetChecked(bool checked) { Change(m_checked, checked); }
  std::wstring GetText() const { return m_text; }
  void SetText(const std::wstring& text) { Change(m_text, text); }
  void SetTextColor(unsigned color) { Change(m_textColor, color); }
  void SetFontSize(int size) { Change(m_fontSize, size); }
  bool IsPressed() const { return m_pressed; }

 private:
  UIDelegate<> m_click;
  Gdiplus::Image* m_image = nullptr;
  bool m_pressed = false;
  bool m_checked = false;
  std::wstring m_text;
  unsigned m_textColor = kUITextColor;
  int m_fontSize = 14;
};
