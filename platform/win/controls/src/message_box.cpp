/*
 * Shows a message box by describing it twice, as a dialog template and as a native dialog, and
 * handing both to RunModal. The same button list feeds both descriptions and then checks the
 * answer, so the caller gets the id of a button that was really offered.
 */
#include "modal_window.h"

#include <win/common_dialogs.h>
#include <win/controls.h>

namespace {

using Buttons = std::vector<std::pair<int, std::wstring>>;

win::NativeDialog::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONWARNING:
      return win::NativeDialog::Icon::Warning;
    case MB_ICONERROR:
      return win::NativeDialog::Icon::Error;
    case MB_ICONINFORMATION:
      return win::NativeDialog::Icon::Information;
    case MB_ICONQUESTION:
      return win::NativeDialog::Icon::Question;
    default:
      return win::NativeDialog::Icon::None;
  }
}

// The system's buttons in the language of its texts.
Buttons ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK_BUTTON, L"确定"}, {IDCANCEL_BUTTON, L"取消"}};
    case MB_YESNO:
      return {{IDYES_BUTTON, L"是"}, {IDNO_BUTTON, L"否"}};
    case MB_YESNOCANCEL:
      return {{IDYES_BUTTON, L"是"}, {IDNO_BUTTON, L"否"}, {IDCANCEL_BUTTON, L"取消"}};
    default:
      return {{IDOK_BUTTON, L"确定"}};
  }
}

// Esc means Cancel where there is one, or the sole button of a one-button box. With Yes and No it
// returns 0, so Esc chooses nothing.
int EscapeResultOf(const Buttons& buttons) {
  for (const auto& [id, text] : buttons)
    if (id == IDCANCEL_BUTTON) return id;
  return buttons.size() == 1 ? buttons.front().first : 0;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const Buttons buttons = ButtonsOf(type);
  DialogTemplate tmpl;
  tmpl.caption = caption ? caption : L"";
  // In dialog units: at the template's default 9 points, 200 by 70 units become 350 by 131 pixels.
  tmpl.cx = 200;
  tmpl.cy = 70;
  tmpl.items = {{WC_STATICW, text ? text : L"", IDC_MESSAGE_TEXT, 10, 10, 180, 30, WS_VISIBLE | SS_LEFT}};
  // Buttons of 50 units, 6 apart, centred under the text.
  const short count = static_cast<short>(buttons.size());
  // Two buttons take 2 * 50 + 6 = 106 units, so the first starts at (200 - 106) / 2 = 47 and the
  // second at 103, leaving 47 on the right.
  short x = static_cast<short>((tmpl.cx - (count * 50 + (count - 1) * 6)) / 2);
  for (const auto& [id, label] : buttons) {
    // label refers to the string inside the list, so comparing addresses picks out the first
    // button as the default.
    const DWORD style = WS_VISIBLE | WS_TABSTOP | (&label == &buttons.front().second ? BS_DEFPUSHBUTTON : 0);
    tmpl.items.push_back({WC_BUTTONW, label, id, x, 48, 50, 14, style});
    x = static_cast<short>(x + 56);
  }
  win::NativeDialog native;
  native.kind = win::NativeDialog::Kind::Message;
  native.caption = tmpl.caption;
  native.text = text ? text : L"";
  native.icon = IconOf(type);
  native.buttons = buttons;
  native.escapeResult = EscapeResultOf(buttons);
  const int result = win::controls::RunModal(owner, tmpl, native, 0).result;
  // Closing the window answers IDCANCEL_BUTTON even where no Cancel was offered; a Yes/No box then
  // falls through and returns No.
  for (const auto& [id, label] : buttons)
    if (id == result) return id;
  // Closed otherwise (its window closed): as Esc, or the last button where Esc does nothing.
  return native.escapeResult ? native.escapeResult : buttons.back().first;
}
