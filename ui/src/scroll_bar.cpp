/*
 * Keeps a scroll position within the content and shows it as a rounded thumb. SetRange,
 * SetPosition and the wheel change the numbers and derive the thumb through UpdateThumb; dragging
 * works the other way, moving the thumb and deriving the position. Repaints go to the parent,
 * whose content moves along with the bar.
 */
#include <gdiplus/path.h>
#include <ui/canvas.h>
#include <ui/scroll_bar.h>

#include <algorithm>

namespace {

constexpr int kBarWidth = 8;
constexpr int kMinThumbHeight = 20;

}  // namespace

UIVScroll::UIVScroll(const UIRefPtr<UIView>& parent, int id, int wheelStep)
    : UIView(parent, id), m_wheelStep(wheelStep) {
  // Already the bar's width, so the first layout puts it inside the right edge, not past it.
  SetRect(0, 0, kBarWidth, 0);
  SetAnchors(-1, 1, 1, 1, kBarWidth, -1);
}

int UIVScroll::MaxPosition() const { return std::max(0, m_contentHeight - m_pageHeight); }

void UIVScroll::SetRange(int content, int page) {
  if (content == m_contentHeight && page == m_pageHeight) return;
  // UpdateThumb and the drag code divide by the content height, so it is kept at 1 or more.
  m_contentHeight = content <= 0 ? 1 : content;
  m_pageHeight = page;
  // Shrinking content pulls the position back: with content 1000 and page 300, a position of 800
  // becomes 700.
  if (content - page < m_position) {
    m_position = std::max(0, content - page);
    Invalidate();
  }
  UpdateThumb();
}

void UIVScroll::SetPosition(int position) {
  position = std::clamp(position, 0, MaxPosition());
  if (position == m_position) return;
  m_position = position;
  UpdateThumb();
  Invalidate();
}

void UIVScroll::UpdateThumb() {
  const int h = GetHeight();
  // With a bar and page of 300 and content of 1200, the thumb is 75 high, and position 600 puts it
  // at y 150. For content of 12000 the height would be 7, so the minimum of 20 applies.
  m_thumb.height = std::max(kMinThumbHeight, m_pageHeight * h / m_contentHeight);
  const float ratio = static_cast<float>(h) / static_cast<float>(m_contentHeight);
  m_thumb.y = static_cast<int>(ratio * static_cast<float>(m_position));
  // The minimum height can push the thumb past the end, so it is moved back to finish at the bar's
  // bottom.
  if (m_thumb.y + m_thumb.height > h) m_thumb.y = h - m_thumb.height;
  m_thumb.x = 0;
  m_thumb.width = GetWidth();
}

void UIVScroll::Layout() {
  UIView::Layout();
  // The thumb depends on the bar's height, which the base layout may have just changed.
  UpdateThumb();
}

void UIVScroll::OnPaint(UICanvas& canvas) {
  if (m_pageHeight >= m_contentHeight) return;
  const float d = static_cast<float>(m_thumb.width);
  // The path is filled straight through the graphics object, so the canvas origin is added by
  // hand.
  const float left = static_cast<float>(m_thumb.x + canvas.GetOriginX());
  const float top = static_cast<float>(m_thumb.y + canvas.GetOriginY());
  const float bottom = top + static_cast<float>(m_thumb.height) - d;
  Gdiplus::GraphicsPath capsule;
  // Four quarter arcs run clockwise from the left; GDI+ joins consecutive arcs with straight
  // lines, and closing the figure supplies the left side.
  capsule.AddArc(left, top, d, d, 180, 90);
  capsule.AddArc(left, top, d, d, 270, 90);
  capsule.AddArc(left, bottom, d, d, 0, 90);
  capsule.AddArc(left, bottom, d, d, 90, 90);
  capsule.CloseFigure();
  canvas.Save();
  canvas.SetAntiAlias(true);
  Gdiplus::SolidBrush brush{Gdiplus::Color(m_thumbColor)};
  canvas.GetGraphics()->FillPath(&brush, &capsule);
  canvas.Restore();
}

void UIVScroll::OnLButtonDown(int, int y) {
  m_dragging = true;
  m_lastDragY = y;
}

void UIVScroll::OnMouseMove(int, int y) {
  // A move without a drag leaves the position alone: recomputing it from the truncated thumb would creep.
  if (!m_dragging || m_pageHeight > m_contentHeight) return;
  const int h = GetHeight();
  y = std::clamp(y, 0, h);
  // The thumb moves by the distance since the last event, so it keeps its offset from the pointer.
  // On a 300-high bar with content of 1200, 10 pixels scroll by 40.
  m_thumb.y = std::clamp(m_thumb.y + y - m_lastDragY, 0, std::max(0, h - m_thumb.height));
  const float ratio = static_cast<float>(h) / static_cast<float>(m_contentHeight);
  m_position = std::clamp(static_cast<int>(static_cast<float>(m_thumb.y) / ratio), 0, MaxPosition());
  m_lastDragY = y;
  Invalidate();
}

void UIVScroll::OnLButtonUp(int, int) { m_dragging = false; }

void UIVScroll::OnMouseWheel(int, int, float steps) {
  const int amount = static_cast<int>(static_cast<float>(m_wheelStep) * steps);
  if (amount == 0) return;
  // Taking the maximum last gives 0 when the content is shorter than the page.
  const int position = std::max(0, std::min(m_position + amount, m_contentHeight - m_pageHeight));
  if (position == m_position) {
    UpdateThumb();
    return;
  }
  m_position = position;
  UpdateThumb();
  Invalidate();
}

void UIVScroll::WheelRows(float steps, int rowHeight) {
  constexpr int kRowsPerWheelStep = 3;
  // The new step stays in force for later wheel events: rows of 20 give 60 per step.
  m_wheelStep = kRowsPerWheelStep * rowHeight;
  OnMouseWheel(0, 0, steps);
}

void UIVScroll::Invalidate() {
  if (GetParent())
    GetParent()->Invalidate();
  else
    UIView::Invalidate();
}
