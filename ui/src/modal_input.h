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

 private:
  HWND m_owner;
  bool m_ownerShown;
  HWND m_activeBefore;
  std::vector<HWND> m_disabled;  // only those this disabled: a window disabled before stays so
};
