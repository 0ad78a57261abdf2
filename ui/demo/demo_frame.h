#pragma once
// The demonstration window: a resizable skinned frame with its shadow, a title bar with image
// buttons, a side list, a grid of seat cards, a panel of wrapped Chinese text and a status bar.
// The grid holds as many cards as the size given at construction leaves room for.
#include <ui/frame.h>

#include "controls_page.h"

namespace demo {

// The side list's last line, which opens the inputs of the page of controls, in frame coordinates.
constexpr UIRect kControlsEntry{24, 36 + 12 + 5 * 40, 144, 32};

class DemoFrame : public UIFrame {
 public:
  DemoFrame(int width, int height, EventLog log = {});
  void Destroy() override;
  // The seat cards for the first line of the side list, the page of controls for the others.
  void OnSideEntry(int index);
  void OnPaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;  // the one-pixel outline over everything
  // Every view of the tree, the frame's own included.
  int CountViews() const;

 private:
  EventLog m_log;
  UIRefPtr<ControlsPage> m_controls;
};

}  // namespace demo
