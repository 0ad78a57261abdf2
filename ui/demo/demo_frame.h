#pragma once
// The demonstration window: a resizable skinned frame with its shadow, a title bar with image
// buttons, a side list, a grid of seat cards, a panel of wrapped Chinese text and a status bar.
// The grid holds as many cards as the size given at construction leaves room for.
#include <ui/frame.h>

namespace demo {

class DemoFrame : public UIFrame {
 public:
  DemoFrame(int width, int height);
  void OnPaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;  // the one-pixel outline over everything
  // Every view of the tree, the frame's own included.
  int CountViews() const;
};

}  // namespace demo
