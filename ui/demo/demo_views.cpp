/*
 * The small views the demo window is put together from: plain text, a clickable side entry, the
 * title bar, a picture, GDI-drawn text and the seat card. Each paints itself in its own
 * coordinates, from 0, 0 to its width and height. The title bar and the card add child views in
 * their constructors and place them by anchors, so they need no layout code of their own when
 * their size changes.
 */
#include "demo_views.h"

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>
#include <win/user.h>

namespace demo {

Text::Text(const UIRefPtr<UIView>& parent, int id, std::wstring text, float pixelSize, bool bold)
    : UIView(parent, id), m_text(std::move(text)), m_font(CreateUIFont(pixelSize, bold)) {}

void Text::OnPaint(UICanvas& canvas) {
  // A fill of 0 means no background, so what lies beneath stays visible.
  if (m_fill) canvas.FillRect(m_fill, 0, 0, GetWidth(), GetHeight());
  // A disabled parent greys the text too, not just the view's own state.
  const unsigned color = IsEnabledWithParents() ? m_color : kUIDisabledTextColor;
  if (m_wrap)
    canvas.DrawTextEx(m_text, color, m_flags, 0, 0, GetWidth(), GetHeight(), m_font.get());
  else
    canvas.DrawText(m_text, color, m_flags, 0, 0, GetWidth(), GetHeight(), m_font.get());
}

SideEntry::SideEntry(const UIRefPtr<UIView>& parent, int id, std::wstring text, UIDelegate<int> click)
    : Text(parent, id, std::move(text), 14), m_click(std::move(click)) {}

void SideEntry::OnLButtonUp(int x, int y) {
  // Counts as a click only if the press is still held and the release falls inside; at a width of
  // 144, x = 143 is inside and 144 is not.
  const bool click = m_pressed && x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
  // Cleared before the delegate runs and also after a release outside, so no press is left over
  // for a later release.
  m_pressed = false;
  if (click && m_click.IsBound()) m_click.Invoke(GetId());
}

void SideEntry::OnSetCursor(int, int) { ::SetCursor(::LoadCursorW(nullptr, IDC_HAND)); }

namespace {

Gdiplus::Image* FrameButtonStrip(const wchar_t* stem) {
  const std::wstring n = std::wstring(stem) + L"-n.png", m = std::wstring(stem) + L"-m.png",
                     p = std::wstring(stem) + L"-p.png";
  return LoadSkinImageStates(n.c_str(), m.c_str(), p.c_str(), nullptr);
}

}  // namespace

TitleBar::TitleBar(const UIRefPtr<UIView>& parent, const std::wstring& title)
    : UIView(parent, 0), m_title(title), m_font(CreateUIFont(14, true)), m_logo(LoadSkinImage(L"cloud.png")) {
  m_minimize = Add<UIButton3>(0, 0, 0, FrameButtonStrip(L"frame-min"));
  m_close = Add<UIButton3>(0, 0, 0, FrameButtonStrip(L"frame-close"));
  m_minimize->SetHandCursor(true);
  m_close->SetHandCursor(true);
  // The insets from the right edge, 44 here and 14 for the close button, set the two buttons 30
  // apart.
  m_minimize->SetAnchors(-1, 10, 44, -1, -1, -1);
  m_close->SetAnchors(-1, 10, 14, -1, -1, -1);
  m_minimize->SetClickDelegate(UIDelegate<>(this, &TitleBar::OnMinimize));
  m_close->SetClickDelegate(UIDelegate<>(this, &TitleBar::OnClose));
}

void TitleBar::OnPaint(UICanvas& canvas) {
  canvas.FillRect(kTitleColor, 0, 0, GetWidth(), GetHeight());
  if (m_logo) canvas.DrawImageCentered(m_logo.get(), 10, 0, 16, GetHeight());
  // Starting at 34 with a width of GetWidth() - 124, the title ends 90 before the right edge,
  // clear of both buttons, and is shortened with an ellipsis.
  canvas.DrawText(m_title, 0xffffffff, kTextVCenter | kTextEllipsis, 34, 0, GetWidth() - 124, GetHeight(),
                  m_font.get());
}

void TitleBar::OnMinimize() { ::ShowWindow(GetHWND(), SW_MINIMIZE); }

// Posted, not sent, so the button's click handling returns before the window starts to close.
void TitleBar::OnClose() { ::PostMessageW(GetHWND(), WM_CLOSE, 0, 0); }

Picture::Picture(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* image) : UIView(parent, id), m_image(image) {
  // Takes the image's own size, so a user of the view need only anchor its position, as SeatCard
  // does.
  if (m_image) SetRect(0, 0, static_cast<int>(m_image->GetWidth()), static_cast<int>(m_image->GetHeight()));
}

void Picture::OnPaint(UICanvas& canvas) { canvas.DrawImageCentered(m_image.get(), 0, 0, GetWidth(), GetHeight()); }

GdiText::GdiText(const UIRefPtr<UIView>& parent, int id, std::wstring text)
    : UIView(parent, id), m_text(std::move(text)), m_font(CreateUIGdiFont(-12)) {}

// The GDI font was created for this view alone and is released with it.
GdiText::~GdiText() { DeleteObject(m_font); }

void GdiText::OnPaint(UICanvas& canvas) {
  canvas.DrawTextGdi(m_font, m_text, m_color, m_back, 0, 0, GetWidth(), GetHeight());
}

SeatCard::SeatCard(const UIRefPtr<UIView>& parent, int id, const std::wstring& name, const std::wstring& note,
                   bool online)
    : UIView(parent, id) {
  UIRefPtr<Text> title(Add<Text>(0, name, 14, true));
  title->m_flags = kTextVCenter;
  // The right inset of 36 leaves room for the status picture in the corner.
  title->SetAnchors(12, 6, 36, -1, -1, 20);
  UIRefPtr<Picture> status(
      Add<Picture>(0, LoadSkinImage(online ? L"stauts/connect-ok.png" : L"stauts/connect-unok.png")));
  status->SetAnchors(-1, 7, 8, -1, -1, -1);
  UIRefPtr<GdiText> text(Add<GdiText>(0, note));
  text->SetAnchors(10, 30, 10, 6, -1, -1);
}

void SeatCard::OnPaint(UICanvas& canvas) {
  // Smoothing is on only for the rounded shapes; the straight accent bar is drawn without it to
  // keep its edges sharp.
  canvas.SetAntiAlias(true);
  canvas.FillRoundRect(kCardColor, 8, 0, 0, GetWidth(), GetHeight());
  canvas.DrawRoundRect(1, 0xffb9c6d4, 8, 0, 0, GetWidth(), GetHeight());
  canvas.SetAntiAlias(false);
  // The bar leaves out 8 at the top and bottom, the corner size used above: on a card 96 high it
  // is 80 long.
  canvas.FillRect(kAccentColor, 0, 8, 3, GetHeight() - 16);
}

}  // namespace demo
