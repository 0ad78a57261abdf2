// What every standard control shares: its state object, kept per window on the window's thread,
// the notifications to its parent, and the description the display mirrors.
#pragma once

#include <win/controls.h>
#include <win/native_controls.h>

#include <memory>
#include <string>

namespace win::controls {

class Control {
 public:
  virtual ~Control() = default;
  // Handles a message of the control's own; false leaves it to the default handling.
  virtual bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  // The control's own part of its native description.
  virtual void Describe(HWND hwnd, NativeControl& native) const = 0;
  // Input the user gave the native widget.
  virtual void OnNativeInput(HWND hwnd, const NativeInput& input) {}

  // Takes in the input waiting in the control's mailbox.
  void TakeInput(HWND hwnd);
  // Shows the control's current state on the display when it changed.
  void Mirror(HWND hwnd);

 private:
  bool m_mirrored = false;
  unsigned m_editsSeen = 0;
  NativeControl m_shown;
};

// WM_COMMAND (id, code) from the control to its parent.
void NotifyParent(HWND control, WORD code);
std::wstring WindowText(HWND hwnd);
// Controls that take no mouse input (statics, group boxes) pass it on to their parent, the way
// the system treats windows that answer HTTRANSPARENT. True when msg was such input.
bool ForwardMouseToParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window procedure of a control class: makes the state object at WM_NCCREATE and drops it
// at WM_NCDESTROY; mirrors the state after every message that may have changed it.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                    std::unique_ptr<Control> (*make)(const CREATESTRUCTW& cs));

Control* FindControl(HWND hwnd);

}  // namespace win::controls
