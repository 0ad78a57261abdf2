#pragma once
// The input a modal window takes from the windows below it, as the system's modal dialogs do: its
// owner is disabled, or, for a window without owner, every other top-level window of its thread.
// The windows come back as they were when the modal window ends.
#include <win/user.h>

#include <vector>

class ModalInput {
 public:
  explicit ModalInput(HWND modal);
  ~ModalInput();
  ModalInput(const ModalInput&) = delete;
  ModalInput& operator=(const ModalInput&) = delete;

  // False once the window the modal one belongs to has gone, or hidden after being shown at the
  // start (its own modal loop has ended); without an owner, true.
  bool OwnerStays() const;
  // The modal window is about to hide or go: the windows below take input again first, so that
  // the activation it leaves goes back to its owner, as when a dialog ends.
  static void ModalWindowLeaving(HWND modal);

 private:
  void GiveBack();

  HWND m_modal;
  HWND m_owner;
  bool m_ownerShown;
  HWND m_activeBefore;
  std::vector<HWND> m_disabled;  // only those this disabled: a window disabled before stays so
};
