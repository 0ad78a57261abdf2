// The window behind a modal common dialog: a hidden model when the display shows the desktop's
// own dialog, else a visible dialog window with controls. Either way the answer ends its loop.
#pragma once

#include <win/dialog_template.h>
#include <win/native_controls.h>

#include <string>

namespace win::controls {

struct ModalAnswer {
  int result = 0;     // IDOK or IDCANCEL
  std::wstring text;  // the file chosen
};

// Disables the owner, runs the dialog until answered and enables the owner again.
// textItem: the control whose text is the answer's text when the user confirms (0: none).
ModalAnswer RunModal(HWND owner, const DialogTemplate& tmpl, const NativeDialog& native, int textItem);

}  // namespace win::controls
