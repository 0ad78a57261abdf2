/*
 * Paints the button in layers chosen by the state its base class keeps: fill and border, one cell
 * of the icon strip, the text, then the badge. The setters store a value and invalidate, so a
 * change shows with the next paint. Both pictures belong to the button and go in Destroy, or in
 * the destructor if Destroy never ran.
 */
#include "flat_button_ex.h"

#include <memory>

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>
#include <win/input.h>

UIFlatButtonEx::UIFlatButtonEx(const UIRefPtr<UIView>& parent, int id, const std::wstring& text,
                               Gdiplus::Image* iconStrip, int x, int y, int w, int h)
    : UIStateButton(parent, id, x, y, w, h, kHover),
      m_icon(iconStrip),
      m_badge(LoadSkinImage(L"callclient/count_tip.png")) {
  m_text = text;
}

UIFlatButtonEx::~UIFlatButtonEx() {
  delete m_icon;
  delete m_badge;
}

void UIFlatButtonEx::SetText(const std::wstring& text) {
  m_text = text;
  Invalidate();
}

void UIFlatButtonEx::SetCount(int count) {
  m_count = count;
  Invalidate();
}

void UIFlatButtonEx::Destroy() {
  UIStateButton::Destroy();
  delete m_icon;
  delete m_badge;
  // The destructor deletes both pointers again, so they must be null by then; a paint after this
  // skips the icon and the badge.
  m_icon = m_badge = nullptr;
}

void UIFlatButtonEx::OnSetCursor(int x, int y) {
  if (!m_handCursor) return UIView::OnSetCursor(x, y);
  const bool inside = x >= 0 && y >= 0 && x < m_width && y < m_height;
  ::SetCursor(::LoadCursorW(nullptr, inside ? IDC_HAND : IDC_ARROW));
}

void UIFlatButtonEx::OnPaint(UICanvas& canvas) {
  const unsigned textColor =
      m_state == kHover ? m_hoverTextColor : (m_state == kPressed ? m_pressedTextColor : m_normalTextColor);
  canvas.FillRect(m_backgroundColor, 0, 0, m_width, m_height);
  canvas.DrawRect(1, m_borderColor, 0, 0, m_width, m_height);
  int slice = 0;
  if (m_icon) {
    slice = static_cast<int>(m_icon->GetWidth()) / 3;
    const int h = static_cast<int>(m_icon->GetHeight());
    // The state doubles as the cell index: in a strip 90 wide each cell is 30, and state 1 copies
    // from x 30.
    const int cell = m_state == kHover || m_state == kPressed ? m_state : 0;
    canvas.DrawImage(2, 2, slice, h, cell * slice, 0, slice, h, m_icon);
  }
  if (!m_text.empty()) {
    const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(static_cast<float>(m_fontSize), m_bold));
    canvas.DrawText(m_text, textColor, kTextCenter | kTextVCenter, 20, 0, m_width, m_height, font.get());
  }
  if (m_count != 0 && m_badge && m_icon) PaintBadge(canvas, slice);
}

void UIFlatButtonEx::PaintBadge(UICanvas& canvas, int slice) {
  int bw = static_cast<int>(m_badge->GetWidth()), bh = static_cast<int>(m_badge->GetHeight());
  std::wstring text = std::to_wstring(m_count);
  if (m_count > 99) {
    text = L"99+";
    bw += 5;
    bh += 5;
  }
  canvas.DrawImageAlpha(255, slice - 22, 6, bw, bh + 2, m_badge);
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(10, true));
  // A single digit starts 3 pixels further right to sit centred: with slice 48, "7" starts at 31,
  // "12" and "99+" at 28.
  const int x = text.size() == 1 ? slice - 17 : slice - 20;
  canvas.DrawText(text, 0xffffffff, kTextVCenter | kTextEllipsis, x, 7, bw - 2, bh - 2, font.get());
}
