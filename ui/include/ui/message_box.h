#pragma once
// The console's own modal message box: a blue title bar, the message wrapped and centred, an
// optional icon left of it, a close button and one OK button. One box at a time per process.
#include <ui/frame.h>

#include <string>

class UIButton3;
class UIFlatButton;

class CMessageBoxDlg : public UIFrame {
 public:
  CMessageBoxDlg();

  // Sizes the box to the message, centres it on the owner (or the desktop) and runs it modally;
  // returns once it is hidden. The icon passes to the box.
  void Create(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* icon);
  void OnOK();
  void OnCancel();

  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;
  void Destroy() override;
  int GetResult() const { return m_result; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void BuildButtons();

  int m_result = 0;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<UIFlatButton> m_okButton;
  Gdiplus::Image* m_icon = nullptr;
  std::wstring m_message;
  std::wstring m_title;
};

// 0 after OK (or any other close), -1 after the close button, and -1 at once, showing nothing,
// while another box is open. The icon passes to the call in every case.
int ShowMessageBox(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* icon);
