#pragma once
// The thin vertical scroll bar at the right edge of a scrolling view: its owner reads the position
// and draws its content shifted by it. Drags move the thumb; the wheel moves by the wheel step.
#include <ui/view.h>

class UIVScroll : public UIView {
 public:
  // Anchored 1 pixel inside the parent's top, right and bottom edges, 8 pixels wide.
  UIVScroll(const UIRefPtr<UIView>& parent, int id, int wheelStep);

  void SetRange(int content, int page);
  // Recomputes the thumb from the range and the position.
  void UpdateThumb();
  int GetPosition() const { return m_position; }
  // Clamped to the range; moves the thumb and repaints when it changed.
  void SetPosition(int position);
  int GetContentHeight() const { return m_contentHeight; }
  int GetPageHeight() const { return m_pageHeight; }
  UIRect GetThumb() const { return m_thumb; }
  void SetThumbColor(unsigned color) { Change(m_thumbColor, color); }

  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseWheel(int x, int y, float steps) override;
  // A wheel step over a list moves three of its rows, as the system's default does.
  void WheelRows(float steps, int rowHeight);
  // The owner repaints its content with the bar.
  void Invalidate() override;

 private:
  int MaxPosition() const;

  int m_wheelStep;
  unsigned m_thumbColor = 0xff9da7b0;
  int m_position = 0;
  int m_contentHeight = 1;
  int m_pageHeight = 1;
  UIRect m_thumb;
  int m_lastDragY = 0;
  bool m_dragging = false;
};
