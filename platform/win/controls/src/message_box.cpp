#include "modal_window.h"

#include <win/common_dialogs.h>
#include <win/controls.h>

namespace {

win::NativeDialog::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONWARNING:
      return win::NativeDialog::Icon::Warning;
    case MB_ICONERROR:
      return win::NativeDialog::Icon::Error;
    case MB_ICONINFORMATION:
      return win::NativeDialog::Icon::Information;
    default:
      return win::NativeDialog::Icon::None;
  }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  DialogTemplate tmpl;
  tmpl.caption = caption ? caption : L"";
  tmpl.cx = 200;
  tmpl.cy = 70;
  tmpl.items = {
      {WC_STATICW, text ? text : L"", IDC_MESSAGE_TEXT, 10, 10, 180, 30, WS_VISIBLE | SS_LEFT},
      {WC_BUTTONW, L"确定", IDOK_BUTTON, 75, 48, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
  };
  win::NativeDialog native;
  native.kind = win::NativeDialog::Kind::Message;
  native.caption = tmpl.caption;
  native.text = text ? text : L"";
  native.icon = IconOf(type);
  win::controls::RunModal(owner, tmpl, native, 0);
  return IDOK_BUTTON;
}
