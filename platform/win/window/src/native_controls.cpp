// Forwards control descriptions to the display and keeps the mailboxes of native input.
#include "display_backend.h"

#include <win/message_loop.h>
#include <win/native_controls.h>

#include <deque>
#include <mutex>
#include <unordered_map>

using namespace win::detail;

namespace {

std::mutex g_mailboxesLock;
// Call with g_mailboxesLock held. The map is never destroyed, so threads still running at exit can
// use it.
std::unordered_map<HWND, std::deque<win::NativeInput>>& Mailboxes() {
  static auto* boxes = new std::unordered_map<HWND, std::deque<win::NativeInput>>;
  return *boxes;
}

}  // namespace

namespace win {

bool HasNativeControls() { return TheDisplay().HasNativeControls(); }

void ShowNativeControl(HWND control, const NativeControl& state) { TheDisplay().ControlChanged(control, state); }

void DropNativeControl(HWND control) {
  // The display is told first, so input posted up to that point is dropped together with the
  // mailbox.
  TheDisplay().ControlDestroyed(control);
  std::lock_guard<std::mutex> hold(g_mailboxesLock);
  Mailboxes().erase(control);
}

bool ShowNativeDialog(HWND model, const NativeDialog& dialog) { return TheDisplay().ShowDialog(model, dialog); }

UINT NativeInputMessage() {
  static const UINT message = RegisterWindowMessageW(L"tolvane_native_input");
  return message;
}

void PostNativeInput(HWND control, NativeInput input) {
  {
    std::lock_guard<std::mutex> hold(g_mailboxesLock);
    // Stored before the message is posted, because the owning thread may react at once and the
    // message itself carries no data. If posting fails, the control's whole mailbox goes.
    Mailboxes()[control].push_back(std::move(input));
  }
  if (!PostMessageW(control, NativeInputMessage(), 0, 0)) {
    std::lock_guard<std::mutex> hold(g_mailboxesLock);
    Mailboxes().erase(control);
  }
}

std::optional<NativeInput> TakeNativeInput(HWND control) {
  std::lock_guard<std::mutex> hold(g_mailboxesLock);
  auto it = Mailboxes().find(control);
  // Inputs come out oldest first, one per call; nothing waiting is an ordinary answer.
  if (it == Mailboxes().end() || it->second.empty()) return std::nullopt;
  NativeInput input = std::move(it->second.front());
  it->second.pop_front();
  return input;
}

}  // namespace win
