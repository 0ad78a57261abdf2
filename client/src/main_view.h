// The content of the hidden main frame: it owns the call window and the chat window, makes the
// calls and sends the messages through the session, runs the one wait between calls that both
// call buttons share, and keeps the windows in step with the chat store.
#pragma once

#include <string>

#include <ui/frame.h>
#include <ui/view.h>

#include "call_cooldown.h"
#include "call_dlg.h"
#include "chat_dlg.h"

class SeatSession;
class UITopTab;
class UIButton3;

class UIMainView : public UIView {
 public:
  static constexpr int kOpenCallWindow = 1000, kOpenChatWindow = 1031;
  static constexpr UINT_PTR kCooldownTimer = 1001;

  UIMainView(const UIRefPtr<UIView>& parent, const std::wstring& programText, SeatSession& session);

  // The chat window is made once the call window shows (making it costs about what the rest of
  // the start does), or earlier where it is asked for; null until then.
  UIRefPtr<CallNetAdminDlgEx> ChatDlg();
  void OpenWindow(bool connected, int command);

  // The call buttons of both windows.
  void CallAdmin(int id);
  // The chat window's send.
  void SendChatMsg(int id, std::wstring text);
  // UI thread, as posted by the threads.
  void OnFrontDeskMessage();
  void OnSettings();

  bool HasUnread();
  int CountUnread();
  void MarkAllRead();
  bool CooldownRunning() const { return m_cooldown.Running(); }

  bool OnTimer(UINT_PTR id) override;
  void Destroy() override;

  UIRefPtr<CallNetAdminDlg> m_callDlg;
  UIRefPtr<CallNetAdminDlgEx> m_chatDlg;
  UIRefPtr<UITopTab> m_topTab;
  UIRefPtr<UIButton3> m_minButton;
  UIRefPtr<UIButton3> m_closeButton;

 private:
  void OnMinClick();
  void OnCloseClick();
  void PostRefresh();
  void CreateCallDlg();

  const std::wstring m_programText;
  SeatSession& m_session;
  CallCooldown m_cooldown;
};
