/*
 * Draws a bar with a knob and lets the user drag it. The position is held as the knob's left edge
 * in pixels, which SetPos derives from a value and the mouse handlers set directly. The slider
 * owns its knob picture.
 */
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/skin.h>
#include <ui/slider.h>

#include <algorithm>

#include "control_text.h"

namespace {

constexpr float kMaxValue = 180;
constexpr int kKnobSize = 18;
// The knob may start no nearer than this to the right edge.
constexpr int kKnobReach = 16;

}  // namespace

UISlider::UISlider(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h)
    : UIView(parent, id, x, y, w, h), m_knob(LoadSkinImage(L"systemset/slider.png")) {}

UISlider::~UISlider() { delete m_knob; }

void UISlider::Destroy() {
  UIView::Destroy();
  // Clearing the pointer after the delete keeps the destructor from freeing the picture twice.
  delete m_knob;
  m_knob = nullptr;
}

void UISlider::SetKnobImage(Gdiplus::Image* knob) {
  if (ReplaceOwnedImage(m_knob, knob)) Invalidate();
}

void UISlider::SetPos(float value) {
  // Values are cut to 0 through 180 before scaling, so 200 acts as 180.
  m_knobOffset = std::clamp(value, 0.0f, kMaxValue) * kSliderScale;
  Invalidate();
}

void UISlider::MoveKnobTo(int x) {
  // Positions out of range are ignored, not clamped: at width 200, x 184 is taken, while 190
  // leaves the knob where it was.
  if (static_cast<float>(x) != m_knobOffset && x >= 0 && x <= GetWidth() - kKnobReach)
    m_knobOffset = static_cast<float>(x);
  Invalidate();
}

void UISlider::OnLButtonDown(int x, int) {
  m_dragging = true;
  MoveKnobTo(x);
}

void UISlider::OnMouseMove(int x, int) {
  if (m_dragging) MoveKnobTo(x);
}

void UISlider::OnLButtonUp(int, int) { m_dragging = false; }

void UISlider::OnPaint(UICanvas& canvas) {
  canvas.FillRect(m_barColor, 0, 5, GetWidth(), GetHeight() - 4);
  canvas.DrawImageAlpha(255, static_cast<int>(m_knobOffset), 0, kKnobSize, kKnobSize, m_knob);
}
