#include "modal_input.h"

#include <algorithm>
#include <utility>

namespace {

// The modal windows of this thread whose input is taken, innermost last.
thread_local std::vector<ModalInput*> t_running;

// Whether the window belongs to the modal one (its shadow, its pop-ups): those stay enabled.
bool OwnedBy(HWND hwnd, HWND modal) {
  for (HWND h = hwnd; h; h = ::GetWindow(h, GW_OWNER))
    if (h == modal) return true;
  return false;
}

}  // namespace

ModalInput::ModalInput(HWND modal)
    : m_modal(modal),
      m_owner(::GetWindow(modal, GW_OWNER)),
      m_ownerShown(m_owner && ::IsWindowVisible(m_owner)),
      m_activeBefore(::GetActiveWindow()) {
  t_running.push_back(this);
  if (m_owner) {
    if (::IsWindowEnabled(m_owner)) {
      ::EnableWindow(m_owner, FALSE);
      m_disabled.push_back(m_owner);
    }
    return;
  }
  const DWORD thread = ::GetWindowThreadProcessId(modal, nullptr);
  for (HWND h = ::FindWindowExW(nullptr, nullptr, nullptr, nullptr); h;
       h = ::FindWindowExW(nullptr, h, nullptr, nullptr)) {
    if (OwnedBy(h, modal) || ::GetWindowThreadProcessId(h, nullptr) != thread || !::IsWindowEnabled(h)) continue;
    ::EnableWindow(h, FALSE);
    m_disabled.push_back(h);
  }
}

// The windows are enabled again before the activation goes back, so the one that was active
// before takes it, as it does when a dialog ends.
ModalInput::~ModalInput() {
  t_running.erase(std::remove(t_running.begin(), t_running.end(), this), t_running.end());
  GiveBack();
  const HWND active = ::GetActiveWindow();
  if ((!active || !::IsWindowVisible(active)) && ::IsWindow(m_activeBefore) && ::IsWindowVisible(m_activeBefore))
    ::SetForegroundWindow(m_activeBefore);
}

bool ModalInput::OwnerStays() const {
  return !m_owner || (::IsWindow(m_owner) && (!m_ownerShown || ::IsWindowVisible(m_owner)));
}

void ModalInput::GiveBack() {
  for (HWND h : std::exchange(m_disabled, {}))
    if (::IsWindow(h)) ::EnableWindow(h, TRUE);
}

void ModalInput::ModalWindowLeaving(HWND modal) {
  for (ModalInput* input : t_running)
    if (input->m_modal == modal) input->GiveBack();
}
