#pragma once
// The pieces of the demonstration window: an image button with three looks, a title bar that
// moves the window, wrapped text, and a seat card; built on the toolkit's views only.
#include <memory>
#include <string>

#include <gdiplus/font.h>
#include <ui/delegate.h>
#include <ui/view.h>

namespace demo {

// Colours of the demo's surfaces (ARGB).
constexpr unsigned kTitleColor = 0xff353840;
constexpr unsigned kSurfaceColor = 0xffebf2f9;
constexpr unsigned kCardColor = 0xffffffff;
constexpr unsigned kInkColor = 0xff3d3d3d;
constexpr unsigned kAccentColor = 0xff2f8fdd;

// A button drawn from a strip of three equal images: normal, under the pointer, pressed.
class ImageButton : public UIView {
 public:
  // Takes the strip; its size gives the button's (one third of the width, the whole height).
  ImageButton(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* strip);
  ~ImageButton() override;

  void OnPaint(UICanvas& canvas) override;
  void OnMouseEnter() override { SetState(1); }
  void OnMouseLeave() override { SetState(0); }
  void OnLButtonDown(int x, int y) override { SetState(2); }
  void OnLButtonUp(int x, int y) override;
  void OnSetCursor(int x, int y) override;

  UIDelegate<int> m_click;
  int m_state = 0;
  std::wstring m_caption;  // written over the image, centred, when not empty

 private:
  void SetState(int state);
  Gdiplus::Image* m_strip;
  std::unique_ptr<Gdiplus::Font> m_font;
};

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

// The title bar: a dark band with the logo and the title, minimise and close buttons on the
// right. Its background moves the window.
class TitleBar : public UIView {
 public:
  TitleBar(const UIRefPtr<UIView>& parent, const std::wstring& title);
  void OnPaint(UICanvas& canvas) override;
  bool IsCaptionAt(int x, int y) override { return true; }

  UIRefPtr<ImageButton> m_minimize, m_close;

 private:
  void OnButton(int id);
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
