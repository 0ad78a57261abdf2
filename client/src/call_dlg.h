// The small window the customer sees first: the big call button, the line that tells how long to
// wait before the next call (or that a call did not leave), and the button for messages to the
// front desk with the number of unread replies.
#pragma once

#include <string>

#include <ui/delegate.h>
#include <ui/frame.h>

class UIButton3;
class UILable;
class UIFlatButtonEx;
struct SeatSettings;
namespace seat {
class UIButton4;
}

extern const wchar_t kCooldownFormat[];   // "温馨提示：相隔 %02d 秒再次呼叫"
extern const wchar_t kCallNotSentText[];  // the call did not leave: the link is down
extern const wchar_t kRefusalText[];      // shown while chat is not allowed

class CallNetAdminDlg : public UIFrame {
 public:
  static constexpr int kWidth = 560, kHeight = 310;
  static constexpr int kCloseId = 1001, kCallId = 1002, kCooldownId = 1003, kRefusalId = 1005, kSendMsgId = 1006;

  CallNetAdminDlg(const std::wstring& programText, const SeatSettings& settings, HWND mainFrame);

  void Show(bool connected);
  void SetStatus(int unread);
  void SetCooldownText(int seconds);
  // The shared wait between calls: running with the seconds left, or over.
  void ShowCooldown(int secondsLeft);
  void EndCooldown();
  void ShowCallNotSent();
  // New settings from the server: the refusal line, and the interval while no wait runs.
  void ApplySettings();

  // What the title bar shows.
  std::wstring Title() const { return m_title + m_programText; }

  void OnCloseClick();
  void OnCallClick();
  void OnSendMsgClick();
  void Hide() override;
  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIDelegate<int> m_request;
  int m_result = -1;
  std::wstring m_cooldownText;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<UILable> m_cooldownLabel;
  UIRefPtr<UILable> m_refusalLabel;
  UIRefPtr<seat::UIButton4> m_callButton;
  UIRefPtr<UIFlatButtonEx> m_sendMsgButton;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnCreate();

  const int m_topBarHeight = 22, m_callAreaHeight = 210, m_bottomHeight = 78;
  const std::wstring m_title = L"QelvoOrvessa-客户端  ";
  const std::wstring m_programText;
  const SeatSettings& m_settings;
  const HWND m_mainFrame;
  Gdiplus::Image* m_logo = nullptr;
  Gdiplus::Image* m_picture = nullptr;
};
