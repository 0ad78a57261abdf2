// What the window layer tells a display and asks of it. Calls come from the user-interface
// thread without the state lock held; a display must not call back into window procedures.
#pragma once

#include <win/display.h>
#include <win/native_controls.h>
#include <win/shell.h>
#include <win/rect.h>

#include <memory>
#include <string>

namespace win::detail {

using win::Image;

enum class CursorShape { Arrow, IBeam, Wait, Cross, SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll, No, Hand };

struct WindowLook {
  RECT rect;
  std::wstring title;
  DWORD style;
  DWORD exStyle;
  HWND owner;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual DisplayKind Kind() const = 0;
  virtual void Created(HWND, const WindowLook&) {}
  virtual void Destroyed(HWND) {}
  virtual void Moved(HWND, const RECT&) {}
  virtual void Shown(HWND, bool visible, bool activate) {}
  virtual void Restacked(HWND, bool topmost) {}
  virtual void Minimized(HWND, bool minimized) {}
  virtual void Retitled(HWND, const std::wstring&) {}
  virtual void Activated(HWND) {}
  // Pictures reach only a display that shows them.
  virtual bool ShowsPictures() const { return false; }
  // The part of the window's picture (size: whole) at `at` changed; the rest stays. layered: the
  // picture carries its own alpha (UpdateLayeredWindow); else it is opaque.
  virtual void Presented(HWND, std::shared_ptr<const Image> part, POINT at, SIZE whole, bool layered) {}
  virtual void CursorChanged(HWND, CursorShape) {}
  // True when the display moves the window itself (the window manager's move), else this layer does.
  virtual bool BeginMove(HWND, POINT) { return false; }
  virtual void ImeCursor(HWND, POINT screen) {}
  virtual void TrayChanged(const win::TrayIcon&, std::shared_ptr<const Image> picture, bool removed) {}
  virtual RECT ScreenRect() = 0;
  virtual RECT WorkArea() = 0;
  // The desktop clipboard; false when the display has none (the process keeps its own).
  virtual bool SetClipboardText(const std::wstring&) { return false; }
  virtual bool GetClipboardText(std::wstring*) { return false; }
  // Native widgets for standard controls, and the desktop's modal dialogs (win/native_controls.h).
  virtual bool HasNativeControls() const { return false; }
  virtual void ControlChanged(HWND control, const win::NativeControl&) {}
  virtual void ControlDestroyed(HWND control) {}
  virtual bool ShowDialog(HWND model, const win::NativeDialog&) { return false; }
};

Display& TheDisplay();
std::unique_ptr<Display> CreateHeadlessDisplay();
std::unique_ptr<Display> CreateGtkDisplay();  // null when no X display can be opened

}  // namespace win::detail
