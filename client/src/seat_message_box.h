// The seat's own notice box: the toolkit's box without its focus grab (it only stays on top),
// and with an optional countdown that closes it.
#pragma once

#include <string>

#include <ui/flat_button.h>
#include <ui/image_button.h>
#include <ui/message_box.h>

namespace seat {

class CMessageBoxDlg : public ::CMessageBoxDlg {
 public:
  static constexpr UINT_PTR kCountdownTimer = 1005;

  // Runs the box modally until it is hidden; with countdown, it closes itself after 15 s.
  void Create(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* picture,
              bool countdown);

  int m_countdown = 15;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnCountdownTick();

  bool m_startCountdown = false;
};

// 0 after "确定", -1 after the close button; -1 at once, showing nothing, while another box of
// the seat client is open. The picture passes to the box in every case.
int ShowMessageBox(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* picture);
// Whether a box is open now.
bool IsMessageBoxOpen();

}  // namespace seat
