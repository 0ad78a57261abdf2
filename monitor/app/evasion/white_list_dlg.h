// The white-list dialog "白名单管理": the seats never counted as evading, a name edit with "添加"
// and "删除" for the selected rows. It sends nothing itself: its requests go through the owner
// delegate to the fee-evasion page's queue, and the page hands each outcome back to OnReply on
// the user-interface thread.
#pragma once

#include "evasion/evasion_requests.h"
#include "evasion/host_list.h"

#include <ui/delegate.h>
#include <ui/edit.h>
#include <ui/flat_button.h>
#include <ui/frame.h>
#include <ui/image_button.h>
#include <ui/label.h>

#include <string>
#include <vector>

class AddWhiteUserDlg : public UIFrame {
 public:
  static constexpr int kWidth = 420, kHeight = 350, kCaptionHeight = 22, kBottomHeight = 40;
  static constexpr int OP_ADD_WHITE_USER = 1203, OP_DEL_WHITE_USER = 1204, OP_LIST_WHITE_USERS = 3334;
  static constexpr UINT_PTR kListTimer = 10;
  static constexpr UINT kTakeFocusBack = WM_APP + 40;

  AddWhiteUserDlg();

  void OnAdd();
  void OnDelete();
  void OnClose();
  // The outcome of a request, on the user-interface thread.
  void OnReply(const WhiteListResult& result);
  void OnListRefresh();

  bool OnTimer(UINT_PTR id) override;
  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  const std::vector<WhiteUserRecord>& Store() const { return m_store; }
  bool Adding() const { return m_adding; }
  bool Deleting() const { return m_deleting; }
  const std::wstring& Failure() const { return m_failure; }

  UIDelegate<int, std::wstring> m_owner;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<UILable> m_label;
  UIRefPtr<UIEditEx> m_nameEdit;
  UIRefPtr<UIFlatButton> m_addButton;
  UIRefPtr<UIFlatButton> m_deleteButton;
  UIRefPtr<UIListEx> m_list;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Tell(const std::wstring& text);
  void Ask(int op, const std::wstring& text);

  Gdiplus::Image* m_icon = nullptr;
  std::vector<WhiteUserRecord> m_store;  // user-interface thread only
  bool m_adding = false;
  bool m_deleting = false;
  bool m_suppressFocusGrab = false;  // once closed, and while its own message box is open
  std::wstring m_failure;            // the last request that failed, shown in the bottom band
};
