// The seat's chat window with the front desk: the conversation as bubbles kept in step with the
// chat store (each change adds the new records' rows and drops the rows of records the store let
// go), an input line with its send button, and a call button that shares the call window's wait
// between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ui/delegate.h>
#include <ui/frame.h>

class ChatStore;
class UIButton3;
class UIEditEx2;
struct SeatSettings;
namespace seat {
class UIButton4;
class UIListExForTalk;
}  // namespace seat

extern const wchar_t kNotSentMark[];  // added to the bubble of an own message that did not leave

class CallNetAdminDlgEx : public UIFrame {
 public:
  static constexpr int kWidth = 560, kHeight = 480;
  static constexpr int kCloseId = 1031, kCallId = 1002, kSendId = 1034, kEditId = 1035, kListId = 1036;
  static constexpr int kMaxChars = 100;

  CallNetAdminDlgEx(ChatStore* store, const std::wstring& programText, const SeatSettings& settings, HWND mainFrame);

  void ShowWelcome();
  void Activate(bool connected);
  // The shared wait between calls: the call button is off while it runs.
  void SetCallEnabled(bool enabled);
  // The tip after a call: its wait, or that it did not leave.
  void ShowCallResult(bool sent);

  // Posts the store's change to this window, once until the window took it.
  void PostRefresh();
  void OnRefresh();
  void OnSend();
  void OnCallClick();
  void OnCloseClick();
  // What the title bar shows.
  std::wstring Title() const { return m_title + m_programText; }
  void Hide() override;
  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIDelegate<int> m_call;
  UIDelegate<int, std::wstring> m_send;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<seat::UIButton4> m_callButton;
  UIRefPtr<UIButton3> m_sendButton;
  UIRefPtr<UIEditEx2> m_edit;
  UIRefPtr<seat::UIListExForTalk> m_list;
  bool m_ctrlHeld = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnCreate();
  void OnKey(UINT key, bool down);
  void AddRow(bool otherSide, int time, const std::wstring& text);
  // A row that is not in the store (welcome, own message, call tip): the next refresh drops it.
  void AddLocalRow(bool otherSide, int time, const std::wstring& text);
  void StartCaret();
  void StopCaret();

  const int m_topBarHeight = 22, m_callAreaHeight = 120, m_inputHeight = 53, m_listHeight = 285;
  const std::wstring m_title = L"QelvoOrvessa-客户端  ";
  const std::wstring m_programText;
  ChatStore* const m_store;
  const SeatSettings& m_settings;
  const HWND m_mainFrame;
  Gdiplus::Image* m_logo = nullptr;
  Gdiplus::Image* m_banner = nullptr;
  Gdiplus::Image* m_bottom = nullptr;
  // The list holds the rows of these records, oldest first, then m_localRows rows of its own.
  std::vector<uint64_t> m_shownIds;
  uint64_t m_lastShownId = 0;
  size_t m_localRows = 0;
  bool m_refreshPosted = false;
};

// "%02d:%02d", the local hours and minutes of a time in seconds since 1970.
std::wstring FormatHourMinute(int time);
