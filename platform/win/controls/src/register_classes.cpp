/*
 * Registers the window classes of the controls, each bound to its window procedure, at the first
 * call in the process.
 */
#include "control_classes.h"

#include <win/controls.h>
#include <win/tooltips.h>
#include <win/window.h>

#include <mutex>

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // Threads calling at the same time wait here, so none returns with the classes half registered.
  static std::once_flag once;
  std::call_once(once, [] {
    struct Class {
      const wchar_t* name;
      WNDPROC proc;
    };
    for (const Class& c : {Class{WC_STATICW, &win::controls::StaticProc}, Class{WC_BUTTONW, &win::controls::ButtonProc},
                           Class{WC_EDITW, &win::controls::EditProc}, Class{WC_COMBOBOXW, &win::controls::ComboBoxProc},
                           Class{TOOLTIPS_CLASSW, &win::controls::ToolTipProc}}) {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof cls;
      cls.lpfnWndProc = c.proc;
      cls.lpszClassName = c.name;
      cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      RegisterClassExW(&cls);
    }
  });
  // The requested class set is not consulted.
  return init != nullptr;
}
