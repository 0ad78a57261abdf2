// Dialog items by id, and dialogs built from templates in dialog units.
#include <win/controls.h>
#include <win/dialog_template.h>
#include <win/window.h>

#include <algorithm>
#include <string>

namespace {
constexpr short kComboFieldHeight = 13;
}  // namespace

HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND control) { return static_cast<int>(GetWindowLongPtrW(control, GWLP_ID)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR out, int capacity) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) {
    if (out && capacity > 0) out[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, out, capacity));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

// The average character width and the height of the system's dialog fonts at 96 dots per inch:
// 8 points give 6 x 13 pixels, 9 points 7 x 15; other sizes scale from 9.
SIZE DialogBaseUnits(const std::wstring&, int pointSize) {
  if (pointSize <= 8) return SIZE{6, 13};
  return SIZE{7 * pointSize / 9, 15 * pointSize / 9};
}

RECT DialogRectToPixels(const DialogTemplate& tmpl, RECT units) {
  const SIZE base = DialogBaseUnits(tmpl.fontFace, tmpl.pointSize);
  return RECT{units.left * base.cx / 4, units.top * base.cy / 8, units.right * base.cx / 4, units.bottom * base.cy / 8};
}

BOOL CreateDialogItems(HWND dialog, const DialogTemplate& tmpl) {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  for (const DialogItemTemplate& item : tmpl.items) {
    // A combo box's height in the template includes its dropped list; the box itself is one line.
    const bool combo = std::wstring(item.className) == WC_COMBOBOXW;
    const short height = combo ? std::min<short>(item.cy, kComboFieldHeight) : item.cy;
    const RECT rc = DialogRectToPixels(tmpl, RECT{item.x, item.y, item.x + item.cx, item.y + height});
    const HWND control = CreateWindowExW(item.exStyle, item.className, item.text.c_str(), item.style | WS_CHILD,
                                         rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, dialog,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), nullptr, nullptr);
    if (!control) return FALSE;
  }
  return TRUE;
}
