// The front desk's chat window with one seat: the seat's calls and messages and the desk's
// replies as bubbles, and an input whose text goes to the seat through the seat-call page. The
// seat is its address; its host name is only the title.
#pragma once

#include <ui/delegate.h>
#include <ui/frame.h>

#include <string>

class CallAdminView;
class UIButton3;
class UIEditEx2;
class UIListExForTalk;

class CallNetAdminDlgEx : public UIFrame {
 public:
  static constexpr int kTitleHeight = 22, kListHeight = 405, kBottomHeight = 53, kWidth = 560, kHeight = 480;

  CallNetAdminDlgEx(DWORD ipv4, const std::wstring& host, CallAdminView* page);

  void ReloadHistory();
  void OnSend();
  void OnClose();

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIDelegate<int, std::wstring, std::wstring, std::wstring> m_request;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<UIButton3> m_sendButton;
  UIRefPtr<UIEditEx2> m_input;
  UIRefPtr<UIListExForTalk> m_bubbles;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnChatNotify(LPARAM what);
  void Refuse(const wchar_t* text);

  DWORD m_ipv4;
  std::wstring m_host;
  CallAdminView* m_page;
  Gdiplus::Image* m_cloud = nullptr;
  Gdiplus::Image* m_bottom = nullptr;
  bool m_ctrlHeld = false;
};
