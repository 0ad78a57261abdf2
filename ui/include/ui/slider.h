#pragma once
// The horizontal slider of the settings pages: a bar and a knob the user drags. It calls no
// delegate; the owner reads the knob offset (value = offset / kSliderScale) when it saves.
#include <ui/view.h>

// Knob pixels per unit of value.
constexpr float kSliderScale = 1.62f;

class UISlider : public UIView {
 public:
  UISlider(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);
  ~UISlider() override;

  // The value, clamped to 0..180.
  void SetPos(float value);

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonUp(int x, int y) override;

  float GetKnobOffset() const { return m_knobOffset; }
  void SetKnobOffset(float offset) { Change(m_knobOffset, offset); }
  // Owns the picture; the previous one is deleted.
  void SetKnobImage(Gdiplus::Image* knob);
  void SetBarColor(unsigned color) { Change(m_barColor, color); }
  bool IsDragging() const { return m_dragging; }

 private:
  void MoveKnobTo(int x);

  float m_knobOffset = 0;
  unsigned m_barColor = 0xff00b748;
  Gdiplus::Image* m_knob = nullptr;
  bool m_dragging = false;
};
