// Static texts: a line of text that takes no input (clicks pass through to the parent).
#include "control.h"
#include "control_classes.h"

namespace win::controls {
namespace {

class StaticControl : public Control {
 public:
  bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) override {
    return ForwardMouseToParent(hwnd, msg, wParam, lParam);
  }
  void Describe(HWND, NativeControl& native) const override { native.kind = NativeKind::Label; }
};

std::unique_ptr<Control> MakeStatic(const CREATESTRUCTW&) { return std::make_unique<StaticControl>(); }

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ControlProc(hwnd, msg, wParam, lParam, &MakeStatic);
}

}  // namespace win::controls
