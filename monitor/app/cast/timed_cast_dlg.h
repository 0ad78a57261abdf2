// "添加定时广播" (a theme and up to six times of day) or "编辑定时广播" (one stored time of a
// theme). The page runs it and sends what it hands back; from it the theme manager opens.
#pragma once

#include "cast/add_time_list.h"
#include "cast/cast_dialog.h"
#include "replies/cast_records.h"

#include <ui/combo_box.h>
#include <ui/rich_edit.h>

class CastDialogHost;

class CTimeCastDlg : public CastDialog {
 public:
  static constexpr int kWidth = 420, kHeight = 370, kSaved = 1158;

  CTimeCastDlg(const std::wstring& title, CastDialogHost* page, const merix::tagTimeCastInfo& record, int rowId);

  void OnOK();
  void OnCancel() { Close(-1); }
  void OnCloseButton() override { OnCancel(); }
  void OnThemeSelected(int id);
  void OnManageThemes();
  // kind 1: the page reloaded its themes; kind 0: the theme of that id was deleted.
  void OnThemesChanged(int kind, int themeId);
  static bool IsManagerOpen() { return s_managerOpen; }

  void Destroy() override;

  merix::tagTimeCastInfo m_record;
  UIRefPtr<UICombox> m_themeCombo;
  UIRefPtr<UIRichEdit> m_contentBox;
  UIRefPtr<UIAddTimeList> m_times;

 protected:
  bool LetsFocusGo() const override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowCreated() override;
  void OnWindowDestroying() override;

 private:
  void AddMissingThemes();
  void ShowTheme(const merix::tagTimeCastInfo& theme);
  void AddStoredTime(const std::wstring& time);

  CastDialogHost* m_page;
  int m_rowId;
  static bool s_managerOpen;
};
