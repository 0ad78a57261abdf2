/*
 * Draws the window's top bar, a title strip above a row of picture tabs with dots and a count
 * badge, and handles tab selection by mouse. Tabs are stored in display order, and m_selected and
 * m_hover are indices into that order, while callers address tabs by key. Layout derives the tab
 * width that painting and hit testing share. TabAt is the common hit test for clicks, hovering,
 * the cursor and caption detection. The bar owns its pictures.
 */
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>
#include <ui/tab_bar.h>
#include <win/input.h>

#include <string>

#include "control_text.h"

namespace {

constexpr int kDesignHeight = 62;
constexpr int kDesignTabTop = 22;
constexpr int kDesignTabWidth = 160;
constexpr int kDesignFontSize = 16;
constexpr int kTabCellHeight = 40;
constexpr int kTabCells = 3;
constexpr unsigned kBarColor = 0xff4791d2;
constexpr unsigned kTitleStripColor = 0xff353840;
constexpr unsigned kTitleColor = 0xff74bbfe;
constexpr int kBackgroundOpacity = 220;
constexpr int kMaxBadgeCount = 99;

int Width(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetWidth()) : 0; }
int Height(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetHeight()) : 0; }

// The argument order fixes the cell numbers: monitor 0, call 1, broadcast 2. AddTab relies on it,
// and three cells of 160 make a strip 480 wide.
Gdiplus::Image* LoadTabPictures(const wchar_t* monitor, const wchar_t* call, const wchar_t* broadcast) {
  return LoadSkinImageStrip(kDesignTabWidth, kTabCellHeight, {monitor, call, broadcast});
}

}  // namespace

UITopTab::UITopTab(const UIRefPtr<UIView>& parent, int id, const std::wstring& titleSuffix)
    : UIView(parent, id),
      m_title(L"QelvoOrvessa控制台  " + titleSuffix),
      m_logo(LoadSkinImage(L"cloud.png")),
      m_badgeBackground(LoadSkinImage(L"topbar/call-count-bg.png")),
      m_hoverTabs(
          LoadTabPictures(L"topbar/btn-monitor-m.png", L"topbar/btn-call-m.png", L"topbar/btn-broadcast-m.png")),
      m_tabWidth(kDesignTabWidth),
      m_fontSize(kDesignFontSize),
      m_tabTop(kDesignTabTop),
      m_normalTabs(
          LoadTabPictures(L"topbar/btn-monitor-n.png", L"topbar/btn-call-n.png", L"topbar/btn-broadcast-n.png")),
      m_selectedTabs(
          LoadTabPictures(L"topbar/btn-monitor-p.png", L"topbar/btn-call-p.png", L"topbar/btn-broadcast-p.png")),
      m_dot(LoadSkinImage(L"topbar/mark.png")),
      m_background(LoadSkinImage(L"top.png")) {}

UITopTab::~UITopTab() { DeleteImages(); }

// Each pointer is cleared after its delete, because this runs in Destroy and again in the
// destructor.
void UITopTab::DeleteImages() {
  for (Gdiplus::Image** image :
       {&m_normalTabs, &m_hoverTabs, &m_selectedTabs, &m_logo, &m_dot, &m_background, &m_badgeBackground}) {
    delete *image;
    *image = nullptr;
  }
}

void UITopTab::Destroy() {
  UIView::Destroy();
  DeleteImages();
}

void UITopTab::SetTabImages(Gdiplus::Image* normal, Gdiplus::Image* hover, Gdiplus::Image* selected) {
  // Each image is replaced, whichever of the others changed.
  const bool normalChanged = ReplaceOwnedImage(m_normalTabs, normal);
  const bool hoverChanged = ReplaceOwnedImage(m_hoverTabs, hover);
  const bool selectedChanged = ReplaceOwnedImage(m_selectedTabs, selected);
  if (normalChanged || hoverChanged || selectedChanged) Invalidate();
}

void UITopTab::SetHoverTabImage(Gdiplus::Image* hover) {
  if (ReplaceOwnedImage(m_hoverTabs, hover)) Invalidate();
}

void UITopTab::SetBadgeImage(Gdiplus::Image* badge) {
  if (ReplaceOwnedImage(m_badgeBackground, badge)) Invalidate();
}

void UITopTab::SetTabDot(int key, int dot) {
  for (Tab& tab : m_tabs) {
    // The first tab with the key is the one changed; an unknown key changes nothing.
    if (tab.key != key) continue;
    if (tab.dot != dot) {
      tab.dot = dot;
      Invalidate();
    }
    return;
  }
}

void UITopTab::AddTab(int key, const std::wstring& text, int dot) {
  // Keys 1 and 2 use the picture cell of the same number, and every other key falls back to cell
  // 0. The cell follows the key, not the place in the row.
  m_tabs.push_back({key, text, key == 1 || key == 2 ? key : 0, dot});
}

void UITopTab::RemoveAllTabs() {
  m_tabs.clear();
  // Index 0 makes the first tab added afterwards the selected one.
  m_selected = 0;
}

// Selects from code: the tab's dot is cleared as on a click, but m_tabChanged is not called. An
// unknown key keeps the current selection.
void UITopTab::SelectTab(int key) {
  for (size_t i = 0; i < m_tabs.size(); ++i) {
    if (m_tabs[i].key != key) continue;
    m_selected = static_cast<int>(i);
    m_tabs[i].dot = 0;
    return;
  }
}

void UITopTab::SetBadgeCount(int count) {
  // A negative count is stored as 0, which PaintBadge treats as no badge.
  m_badgeCount = count < 0 ? 0 : count;
  Invalidate();
}

void UITopTab::Layout() {
  UIView::Layout();
  // Sizes scale with the height relative to 62: a bar 93 high has factor 1.5, giving tabs 240 wide
  // and a font size of 24.
  const float scale = static_cast<float>(GetHeight()) / kDesignHeight;
  m_tabWidth = static_cast<int>(kDesignTabWidth * scale);
  m_tabTop = static_cast<int>(kDesignTabTop * scale);
  m_fontSize = static_cast<int>(kDesignFontSize * scale);
}

int UITopTab::TabAt(int x, int y) const {
  // The width check prevents a division by zero when the bar has no height. Negative x is rejected
  // because integer division truncates toward zero, so -5 / 160 would otherwise hit tab 0.
  if (IsOverTitle(y) || m_tabWidth <= 0 || x < 0) return -1;
  const int index = x / m_tabWidth;
  return index < static_cast<int>(m_tabs.size()) ? index : -1;
}

void UITopTab::OnPaint(UICanvas& canvas) {
  canvas.Save();
  PaintTitle(canvas);
  canvas.GetGraphics()->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  canvas.SetAntiAlias(true);
  for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i) {
    PaintTab(canvas, i);
    // The badge overlaps a tab, so it has to be painted after that tab's picture to stay visible.
    PaintBadge(canvas);
  }
  canvas.Restore();
}

void UITopTab::PaintTitle(UICanvas& canvas) {
  canvas.FillRect(kBarColor, 0, 0, GetWidth(), GetHeight());
  // At opacity 220 of 255 the bar colour shows through the picture; the title strip is then filled
  // over the top of both.
  canvas.DrawImageAlpha(kBackgroundOpacity, 0, 0, GetWidth(), GetHeight(), m_background);
  canvas.FillRect(kTitleStripColor, 0, 0, GetWidth(), kDesignTabTop);
  canvas.SetAntiAlias(true);
  canvas.DrawImageAlpha(255, 2, 4, Width(m_logo), Height(m_logo), m_logo);
  DrawControlText(canvas, m_title, kTitleColor, 12, false, kTextEllipsis | kTextVCenter, 20, 1, GetWidth() - 37, 20);
}

void UITopTab::PaintTab(UICanvas& canvas, int index) {
  const Tab& tab = m_tabs[index];
  const int x = index * m_tabWidth;
  if (tab.dot) canvas.DrawImageAt(x + m_tabWidth - 18, 3, m_dot);
  // Selection outranks hovering, so the selected tab keeps its look under the pointer.
  Gdiplus::Image* pictures = index == m_selected ? m_selectedTabs : index == m_hover ? m_hoverTabs : m_normalTabs;
  if (!pictures) return;
  const int cellWidth = Width(pictures) / kTabCells;
  // The source x picks the tab's cell, so cell 2 of a 480-wide strip starts at 320. Drawing one
  // pixel less than the tab width leaves a gap before the next tab.
  canvas.DrawImage(x, kDesignTabTop, m_tabWidth - 1, kTabCellHeight, tab.imageCell * cellWidth, 0, cellWidth,
                   Height(pictures), pictures);
}

void UITopTab::PaintBadge(UICanvas& canvas) {
  if (!m_badgeBackground) return;
  int bw = Width(m_badgeBackground), bh = Height(m_badgeBackground);
  // At design size, with a badge 20 wide, this is 480 - 160 - 20 - 5 = 295, which ends the badge 5
  // pixels before the second tab's right edge at 320.
  const int bx = Width(m_hoverTabs) - m_tabWidth - bw - 5;
  std::wstring text = std::to_wstring(m_badgeCount);
  if (m_badgeCount > kMaxBadgeCount) {
    text = L"99+";
    // The larger badge for "99+" grows right and down, since its left edge was computed from the
    // original width.
    bw += 5;
    bh += 5;
  }
  if (m_badgeCount <= 0) return;
  canvas.DrawImageAlpha(255, bx, 23, bw, bh + 2, m_badgeBackground);
  // A single digit starts further in than longer text, which needs the room.
  const int textX = text.size() == 1 ? bx + 5 : bx + 2;
  DrawControlText(canvas, text, 0xffffffff, m_fontSize - 6, true, kTextEllipsis | kTextVCenter, textX, 24, bw - 2,
                  bh - 2);
}

void UITopTab::OnLButtonDown(int x, int y) {
  m_pressed = true;
  if (IsOverTitle(y)) return;
  const int index = TabAt(x, y);
  // Clicking the selected tab again does not notify the owner. For another tab, the selection and
  // dot are updated before the handler runs, so it sees the new state.
  if (index >= 0 && index != m_selected) {
    m_selected = index;
    m_tabs[index].dot = 0;
    InvokeHolding(this, m_tabChanged, m_tabs[index].key);
  }
  Invalidate();
}

void UITopTab::OnLButtonUp(int, int) { m_pressed = false; }

void UITopTab::OnMouseMove(int x, int y) {
  const int hover = IsOverTitle(y) ? kHoverTitle : TabAt(x, y);
  // Mouse moves arrive often; repainting is limited to a change of target.
  if (hover == m_hover) return;
  m_hover = hover;
  Invalidate();
}

void UITopTab::OnMouseLeave() {
  if (m_hover == -1) return;
  m_hover = -1;
  Invalidate();
}

void UITopTab::OnSetCursor(int x, int y) {
  const bool hand = IsOverTitle(y) || TabAt(x, y) >= 0;
  ::SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
}

// Counts both the title strip and the empty space beside the tabs as caption.
bool UITopTab::IsCaptionAt(int x, int y) { return TabAt(x, y) < 0; }
