#pragma once
// The demonstration window: a resizable skinned frame with its shadow, a title bar with image
// buttons, a side list, a grid of seat cards, a panel of wrapped Chinese text and a status bar.
// The grid holds as many cards as the size given at construction leaves room for. The page of
// controls, hidden at start, is made once the first picture is presented (it costs more than
// the rest of the window), or at once when a line of the side list opens it before.
#include <ui/frame.h>

#include "controls_page.h"

namespace demo {

// The side list's last line, which opens the inputs of the page of controls, in frame coordinates.
constexpr UIRect kControlsEntry{24, 36 + 12 + 5 * 40, 144, 32};

// Posted by the frame to itself after its first picture: the page of controls is made.
constexpr UINT WM_DEMO_MAKE_CONTROLS = WM_APP + 1;

class DemoFrame : public UIFrame {
 public:
  DemoFrame(int width, int height, EventLog log = {});
  void Destroy() override;
  // The seat cards for the first line of the side list, the page of controls for the others.
  void OnSideEntry(int index);
  void Redraw() override;
  void OnPaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;  // the one-pixel outline over everything
  // Every view of the tree, the frame's own included.
  int CountViews() const;
  // Null until made.
  ControlsPage* GetControlsPage() const { return m_controls.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  ControlsPage& Controls();

  EventLog m_log;
  UIRefPtr<ControlsPage> m_controls;
  bool m_controlsPosted = false;
};

}  // namespace demo
