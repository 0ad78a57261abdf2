// The seat's top bar: the toolkit's bar with a smaller logo, the title further right, and a
// count badge that always shows, with the plain number in a badge of the picture's own size.
#pragma once

#include <ui/tab_bar.h>

namespace seat {

class UITopTab : public ::UITopTab {
 public:
  UITopTab(const UIRefPtr<UIView>& parent, int id);
  void OnPaint(UICanvas& canvas) override;

 private:
  void PaintBadge(UICanvas& canvas);
};

}  // namespace seat
