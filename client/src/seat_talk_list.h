// The seat's bubble list: the toolkit's list with its scroll bar at the top right and a light
// strip along its right edge under the bar, and bubbles a line shorter.
#pragma once

#include <ui/talk_list.h>

namespace seat {

class UIListExForTalk : public ::UIListExForTalk {
 public:
  UIListExForTalk(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);
  void OnPaint(UICanvas& canvas) override;

  static constexpr unsigned kStripColor = 0xffc3e3f7;

 protected:
  // One line fewer than fit a row: a row that holds exactly n lines gets bubbles of n - 1.
  float BubbleLineLimit(float fit) const override { return fit - 1; }
};

}  // namespace seat
