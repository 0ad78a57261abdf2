#pragma once
// The console's own modal message box: a blue title bar, the message wrapped and centred, an
// optional icon left of it, a close button and an OK button, with a Cancel button beside it in
// the two-button style. One box at a time per process.
#include <string>

#include <ui/frame.h>

class UIButton3;
class UIFlatButton;

// Styles: OK alone, or OK and Cancel for confirmations.
constexpr int kMessageBoxOk = 1, kMessageBoxOkCancel = 3;

class CMessageBoxDlg : public UIFrame {
 public:
  explicit CMessageBoxDlg(int style = kMessageBoxOk);

  // Sizes the box to the message, centres it on the owner (or the desktop) and runs it modally;
  // returns once it is hidden. The icon passes to the box.
  void Create(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* icon);
  void OnOK();
  void OnCancel();

  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;
  void Destroy() override;
  int GetStyle() const { return m_style; }
  // 0 only after OK; -1 until then and after any other way of closing.
  int GetResult() const { return m_result; }
  std::wstring GetMessageText() const { return m_message; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int m_result = -1;
  std::wstring m_message;

 private:
  void BuildButtons();
  void PlaceButtons(int top);

  int m_style;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<UIFlatButton> m_okButton;
  UIRefPtr<UIFlatButton> m_cancelButton;
  Gdiplus::Image* m_icon = nullptr;
  std::wstring m_title;
};

// 0 after OK; -1 after Cancel, the close button or any other close, and -1 at once, showing
// nothing, while another box is open. Called on a thread other than the owner's, the box is shown
// on the owner's thread and the call returns -1 at once: a worker never gets a confirmation and
// never makes a window. The icon passes to the call in every case.
int ShowMessageBox(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* icon,
                   int style = kMessageBoxOk);
