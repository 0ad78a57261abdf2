// Native GTK widgets for the standard controls of one display, and the desktop's modal dialogs.
// Everything here runs on the display's GTK thread.
#pragma once

#include <win/native_controls.h>

#include <gtk/gtk.h>

#include <unordered_map>

namespace win::detail {

class GtkNativeControls {
 public:
  void Change(HWND control, GtkWindow* topLevel, const win::NativeControl& state);
  void Destroy(HWND control);
  void ShowDialog(HWND model, GtkWindow* owner, const win::NativeDialog& dialog);

 private:
  struct Native {
    HWND hwnd = nullptr;
    GtkWidget* widget = nullptr;
    GtkWidget* popover = nullptr;
    GtkWidget* balloonTitle = nullptr;
    GtkWidget* balloonText = nullptr;
    win::NativeControl shown;
    bool applying = false;  // signals raised by our own changes are not the user's
    unsigned edits = 0;     // the user's edits of the text or selection posted to the control
  };

  Native* Make(HWND control, GtkWindow* topLevel, const win::NativeControl& state);
  static GtkWidget* Container(GtkWindow* topLevel);
  static void Apply(Native& n, const win::NativeControl& state, bool fresh);
  static void ApplyBalloon(Native& n, const win::NativeControl& state);
  static void Connect(Native& n);
  static void ShowMessage(HWND model, GtkWindow* owner, const win::NativeDialog& dialog);

  std::unordered_map<HWND, Native*> m_controls;
};

}  // namespace win::detail
