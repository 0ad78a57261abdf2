// Push buttons and group boxes. A push button reports BN_CLICKED for a click of the mouse, the
// space bar, BM_CLICK or its native widget, while it is enabled; a group box only frames others.
#include "control.h"
#include "control_classes.h"

#include <win/input.h>

namespace win::controls {
namespace {

class ButtonControl : public Control {
 public:
  explicit ButtonControl(bool groupBox) : m_groupBox(groupBox) {}

  bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (m_groupBox) return ForwardMouseToParent(hwnd, msg, wParam, lParam);
    switch (msg) {
      case BM_CLICK:
        Click(hwnd);
        return true;
      case WM_LBUTTONDOWN:
        m_pressed = true;
        SetCapture(hwnd);
        return true;
      case WM_LBUTTONUP: {
        const bool wasPressed = std::exchange(m_pressed, false);
        ReleaseCapture();
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (wasPressed && PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) Click(hwnd);
        return true;
      }
      case WM_KEYUP:
        if (wParam == VK_SPACE) Click(hwnd);
        return wParam == VK_SPACE;
      default:
        return false;
    }
  }

  void Describe(HWND, NativeControl& native) const override {
    native.kind = m_groupBox ? NativeKind::GroupBox : NativeKind::PushButton;
  }

  void OnNativeInput(HWND hwnd, const NativeInput& input) override {
    if (input.kind == NativeInput::Kind::Click) Click(hwnd);
  }

 private:
  static void Click(HWND hwnd) {
    if (IsWindowEnabled(hwnd)) NotifyParent(hwnd, BN_CLICKED);
  }

  bool m_groupBox;
  bool m_pressed = false;
};

std::unique_ptr<Control> MakeButton(const CREATESTRUCTW& cs) {
  return std::make_unique<ButtonControl>((cs.style & BS_TYPEMASK) == BS_GROUPBOX);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ControlProc(hwnd, msg, wParam, lParam, &MakeButton);
}

}  // namespace win::controls
