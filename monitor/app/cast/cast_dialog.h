// What the broadcast dialogs share: the dark title bar with the title, the light body, the close
// button, staying in front while open, and message boxes that do not fight it for the focus.
#pragma once

#include <ui/frame.h>
#include <ui/image_button.h>

#include <string>

class UIFlatButtonForCharge;

class CastDialog : public UIFrame {
 public:
  static constexpr int kTitleBarHeight = 22, kCascadeStep = 30;

  CastDialog(const std::wstring& title, int width, int height);

  // Creates the window centred on the rectangle (screen coordinates), runs it until it is hidden,
  // and destroys the window. The dialog's result and fields stay readable.
  void RunCenteredOn(const UIRect& screen, const std::wstring& windowText);
  // The same for a dialog opened from another: down and to the right of its opener's corner, so
  // that both stay in sight, within the work area.
  void RunCascadedFrom(const UIRect& opener, const std::wstring& windowText);
  int Result() const { return m_result; }
  const std::wstring& Title() const { return m_title; }
  bool IsClosing() const { return m_closing; }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

 protected:
  // A message box owned by the dialog; the dialog does not take the focus back meanwhile.
  int ShowBox(const std::wstring& text, const wchar_t* icon, int style = 1);
  // Hides the window, which ends its modal run.
  void Close(int result);
  virtual void OnCloseButton() { Close(1122); }
  // The window exists / is about to go (the dialogs tell the page their window here, and withdraw
  // it while the handle is still theirs).
  virtual void OnWindowCreated() {}
  virtual void OnWindowDestroying() {}
  // A left click anywhere in the window (client coordinates), before the control under it.
  virtual void OnWindowClick(int x, int y) {}
  static bool Inside(const UIView& view, int x, int y);
  // Whether the dialog gives up the focus now (a drop-down list of its own is open, say).
  virtual bool LetsFocusGo() const { return false; }
  // An 80 x 20 text button in the dialogs' blue.
  UIRefPtr<UIFlatButtonForCharge> AddButton(int id, const std::wstring& text, int x, int y);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int TitleLeft() const { return m_titleLeft; }
  void SetTitleLeft(int x) { m_titleLeft = x; }

  std::wstring m_title;
  int m_result = -1;
  bool m_closing = false;
  UIRefPtr<UIButton3> m_closeButton;

 private:
  void RunAt(int x, int y, const std::wstring& windowText);

  int m_titleLeft = 8;
};
