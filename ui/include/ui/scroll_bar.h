#pragma once
// The thin vertical scroll bar at the right edge of a scrolling view: its owner reads m_position
// and draws its content shifted by it. Drags move the thumb; the wheel moves by the wheel step.
#include <ui/view.h>

class UIVScroll : public UIView {
 public:
  // Anchored 1 pixel inside the parent's top, right and bottom edges, 8 pixels wide.
  UIVScroll(const UIRefPtr<UIView>& parent, int id, int wheelStep);

  void SetRange(int content, int page);
  // Recomputes the thumb from the range and the position; call after writing m_position.
  void UpdateThumb();

  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseWheel(int x, int y, float steps) override;
  // The owner repaints its content with the bar.
  void Invalidate() override;

  int m_wheelStep;
  unsigned m_thumbColor = 0xff9da7b0;
  int m_position = 0;
  int m_contentHeight = 1;
  int m_pageHeight = 1;
  UIRect m_thumb;
  int m_lastDragY = 0;
  bool m_dragging = false;

 private:
  int MaxPosition() const;
};
