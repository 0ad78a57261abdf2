#pragma once
// The pieces of the demonstration window: a title bar that moves the window, wrapped text,
// pictures and a seat card; built on the toolkit's views and buttons.
#include <memory>
#include <string>

#include <gdiplus/font.h>
#include <ui/delegate.h>
#include <ui/image_button.h>
#include <ui/view.h>

namespace demo {

// Colours of the demo's surfaces (ARGB).
constexpr unsigned kTitleColor = 0xff353840;
constexpr unsigned kSurfaceColor = 0xffebf2f9;
constexpr unsigned kCardColor = 0xffffffff;
constexpr unsigned kInkColor = 0xff3d3d3d;
constexpr unsigned kAccentColor = 0xff2f8fdd;

// One line of text, or a wrapped block when `m_wrap` is set.
class Text : public UIView {
 public:
  Text(const UIRefPtr<UIView>& parent, int id, std::wstring text, float pixelSize, bool bold = false);
  void OnPaint(UICanvas& canvas) override;

  std::wstring m_text;
  unsigned m_color = kInkColor;
  unsigned m_fill = 0;
  int m_flags = 0;
  bool m_wrap = false;

 private:
  std::unique_ptr<Gdiplus::Font> m_font;
};

// A line of the side list: tells its id when clicked.
class SideEntry : public Text {
 public:
  SideEntry(const UIRefPtr<UIView>& parent, int id, std::wstring text, UIDelegate<int> click);
  void OnLButtonDown(int x, int y) override { m_pressed = true; }
  void OnLButtonUp(int x, int y) override;
  void OnSetCursor(int x, int y) override;

 private:
  UIDelegate<int> m_click;
  bool m_pressed = false;
};

// The title bar: a dark band with the logo and the title, minimise and close buttons on the
// right. Its background moves the window.
class TitleBar : public UIView {
 public:
  TitleBar(const UIRefPtr<UIView>& parent, const std::wstring& title);
  void OnPaint(UICanvas& canvas) override;
  bool IsCaptionAt(int x, int y) override { return true; }

  UIRefPtr<UIButton3> m_minimize, m_close;

 private:
  void OnMinimize();
  void OnClose();
  std::wstring m_title;
  std::unique_ptr<Gdiplus::Font> m_font;
  std::unique_ptr<Gdiplus::Image> m_logo;
};

// A picture at its own size, centred in the view.
class Picture : public UIView {
 public:
  Picture(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* image);  // takes the image
  void OnPaint(UICanvas& canvas) override;

 private:
  std::unique_ptr<Gdiplus::Image> m_image;
};

// A block of text wrapped and centred by GDI, as edits and message boxes draw theirs.
class GdiText : public UIView {
 public:
  GdiText(const UIRefPtr<UIView>& parent, int id, std::wstring text);
  ~GdiText() override;
  void OnPaint(UICanvas& canvas) override;

  unsigned m_color = 0xff858585;
  unsigned m_back = kCardColor;

 private:
  std::wstring m_text;
  HFONT m_font;
};

// A seat: a rounded white card holding its name, a status picture and a note.
class SeatCard : public UIView {
 public:
  SeatCard(const UIRefPtr<UIView>& parent, int id, const std::wstring& name, const std::wstring& note, bool online);
  void OnPaint(UICanvas& canvas) override;
};

}  // namespace demo
