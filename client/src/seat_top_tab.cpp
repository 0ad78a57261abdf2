/*
 * Paints the seat's top bar in two passes: the toolkit draws the strip and tabs, then the logo,
 * title and badge are drawn over them at the seat's own positions.
 */
#include "seat_top_tab.h"

#include <memory>

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>

namespace seat {
namespace {

constexpr unsigned kTitleColor = 0xff74bbfe;

int Width(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetWidth()) : 0; }
int Height(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetHeight()) : 0; }

}  // namespace

UITopTab::UITopTab(const UIRefPtr<UIView>& parent, int id) : ::UITopTab(parent, id, L"") {
  m_title = L"QelvoOrvessa  v1.0018";
}

void UITopTab::OnPaint(UICanvas& canvas) {
  // The toolkit paints the strip and the tabs; the logo, title and badge are drawn our way.
  Gdiplus::Image* logo = m_logo;
  Gdiplus::Image* badge = m_badgeBackground;
  std::wstring title;
  title.swap(m_title);
  // The base paint reads these same members, so they are emptied for its duration and restored
  // before the drawing below needs them.
  m_logo = m_badgeBackground = nullptr;
  ::UITopTab::OnPaint(canvas);
  m_logo = logo;
  m_badgeBackground = badge;
  m_title.swap(title);
  canvas.DrawImageAlpha(255, 10, 5, 20, 14, m_logo);
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  canvas.DrawText(m_title, kTitleColor, kTextEllipsis | kTextVCenter, 37, 1, m_width - 37, 20, font.get());
  PaintBadge(canvas);
}

void UITopTab::PaintBadge(UICanvas& canvas) {
  if (!m_badgeBackground) return;
  const int w = Width(m_badgeBackground), h = Height(m_badgeBackground);
  // The badge is placed back from the right end of the hover picture by one tab and its own width.
  // With a 300 wide picture, tabs of 100 and a badge of 20, x0 is 180: the badge starts at 175 and
  // its number at 177.
  const int x0 = Width(m_hoverTabs) - m_tabWidth - w;
  canvas.DrawImageAlpha(255, x0 - 5, 23, w, h, m_badgeBackground);
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(static_cast<float>(m_fontSize - 6), true));
  canvas.DrawText(std::to_wstring(m_badgeCount), 0xffffffff, kTextEllipsis | kTextVCenter, x0 - 3, 24, w - 2, h - 2,
                  font.get());
}

}  // namespace seat
