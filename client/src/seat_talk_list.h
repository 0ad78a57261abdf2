// The seat's bubble list: the toolkit's list with its scroll bar at the top right and a light
// strip along its right edge under the bar.
#pragma once

#include <ui/talk_list.h>

namespace seat {

class UIListExForTalk : public ::UIListExForTalk {
 public:
  UIListExForTalk(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);
  void OnPaint(UICanvas& canvas) override;

  static constexpr unsigned kStripColor = 0xffc3e3f7;
};

}  // namespace seat
