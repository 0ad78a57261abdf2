/*
 * Runs a dialog modally: RunModal creates the window, disables the owner and dispatches messages
 * until an answer arrives. The display's native dialog is tried first, and the controls are built
 * from the template if it is not shown. Both ways end in Finish, which ModalProc calls for a
 * button, a native result or a close. The state they share lives on RunModal's stack and is
 * reached through the window's GWLP_USERDATA.
 */
#include "modal_window.h"

#include "control.h"

#include <win/common_dialogs.h>
#include <win/controls.h>
#include <win/gdi.h>
#include <win/message_loop.h>
#include <win/window.h>

#include <mutex>

namespace win::controls {
namespace {

constexpr const wchar_t* kDialogClass = L"#32770";

// textItem is the id of the control whose text goes with an OK answer; 0 means there is none.
struct ModalState {
  bool done = false;
  ModalAnswer answer;
  int textItem = 0;
};

void Finish(HWND hwnd, ModalState& state, int result, const std::wstring& text) {
  state.done = true;
  state.answer.result = result;
  state.answer.text = text;
  PostMessageW(hwnd, WM_NULL, 0, 0);  // the loop looks at the state once GetMessage returns
}

LRESULT CALLBACK ModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null while the window is being created and again once RunModal has cleared it; those messages
  // get the default handling.
  auto* state = reinterpret_cast<ModalState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (state && msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // Each button answers with its own id.
    const int id = LOWORD(wParam);
    // The text is read here while the control still exists, since RunModal destroys the window
    // after its loop ends.
    Finish(hwnd, *state, id,
           id == IDOK_BUTTON && state->textItem ? WindowText(GetDlgItem(hwnd, state->textItem)) : L"");
    return 0;
  }
  if (state && msg == NativeInputMessage()) {
    while (auto input = TakeNativeInput(hwnd))
      if (input->kind == NativeInput::Kind::DialogResult) Finish(hwnd, *state, input->result, input->text);
    return 0;
  }
  // Not passed on, because the default handling would destroy the window at once; RunModal does
  // that after enabling the owner.
  if (state && msg == WM_CLOSE) {
    Finish(hwnd, *state, IDCANCEL_BUTTON, L"");
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterDialogClass() {
  static std::once_flag once;
  // The class needs registering once per process, and the background brush is created with it.
  std::call_once(once, [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &ModalProc;
    cls.lpszClassName = kDialogClass;
    cls.hbrBackground = CreateSolidBrush(RGB(240, 240, 240));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&cls);
  });
}

}  // namespace

ModalAnswer RunModal(HWND owner, const DialogTemplate& tmpl, const NativeDialog& native, int textItem) {
  RegisterDialogClass();
  ModalState state;
  state.textItem = textItem;
  // The rectangle starts at 0, 0, so its right and bottom are the width and height.
  const RECT size = DialogRectToPixels(tmpl, RECT{0, 0, tmpl.cx, tmpl.cy});
  RECT around;
  GetWindowRect(owner ? owner : GetDesktopWindow(), &around);
  // Centres the box over the owner, or the desktop without one: an owner at 100 and 800 wide puts
  // a 350 wide box at 100 + 450 / 2 = 325.
  const int x = around.left + (around.right - around.left - size.right) / 2;
  const int y = around.top + (around.bottom - around.top - size.bottom) / 2;
  const HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, tmpl.caption.c_str(), WS_POPUP | WS_CAPTION, x, y,
                                   size.right, size.bottom, owner, nullptr, nullptr, nullptr);
  if (!box) return state.answer;
  SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  // An owner that was already disabled, for example by another modal dialog, must stay so
  // afterwards.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  NativeDialog shown = native;
  shown.owner = owner;
  if (!ShowNativeDialog(box, shown)) {
    CreateDialogItems(box, tmpl);
    ShowWindow(box, SW_SHOW);
  }
  MSG msg;
  while (!state.done && IsWindow(box)) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // The quit message was meant for the outer loop too, so it is posted again; the answer stays
      // as it was constructed.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchMessageW(&msg);
  }
  // Enabled before the box is destroyed, since the system does not activate a disabled window and
  // would turn to another one.
  if (disableOwner) EnableWindow(owner, TRUE);
  if (IsWindow(box)) {
    // Cuts the link to the local state so that messages sent during destruction no longer reach
    // it.
    SetWindowLongPtrW(box, GWLP_USERDATA, 0);
    DestroyWindow(box);
  }
  if (owner && IsWindowVisible(owner)) SetActiveWindow(owner);
  return state.answer;
}

}  // namespace win::controls
