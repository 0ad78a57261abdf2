// The theme manager "管理广播主题" (every theme with 试听, 编辑, 删除 and "新增主题") and the theme
// editor (name and text of a new or changed theme). The page sends the commands and tells the
// manager to reload with WM_LIST_REFRESH once the service has stored the change.
#pragma once

#include "cast/cast_dialog.h"
#include "cast/cast_editor_dlg.h"
#include "cast/cast_lists.h"
#include "replies/cast_records.h"

#include <functional>

class CastDialogHost;

// The theme editor's titles; the title tells the editor its mode.
extern const wchar_t kNewThemeTitle[];
extern const wchar_t kEditThemeTitle[];

class CAddThemeDlg : public CastEditorDialog {
 public:
  static constexpr int kSaved = 1158, kUnchanged = 1159, kCancelled = 1124;

  CAddThemeDlg(const std::wstring& title, const merix::tagTimeCastInfo& record);

  void OnOK() override;
  void OnCancel() override { Close(kCancelled); }

  merix::tagTimeCastInfo m_record;
  // For a new theme: whether the name is taken. A taken name is refused with "已存在" and the
  // editor stays open with what was typed.
  std::function<bool(const std::wstring&)> m_nameTaken;
};

class CManagerThemeDlg : public CastDialog {
 public:
  static constexpr int kWidth = 420, kHeight = 350, kListWidth = 380, kListHeight = 292;

  explicit CManagerThemeDlg(CastDialogHost* page);

  void OnListRefresh();
  void OnThemeRowButton(int operation, int id, std::wstring name);
  void OnNewTheme();
  void OpenThemeDialog(const std::wstring& title, const merix::tagTimeCastInfo& record);
  bool ThemeExists(const std::wstring& name) const;
  void OnOK() { Close(1158); }
  void OnCancel() { Close(1124); }
  static bool IsEditorOpen() { return s_editorOpen; }

  void Destroy() override;

  UIRefPtr<UIListExForTheme> m_list;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowCreated() override;
  void OnWindowDestroying() override;

 private:
  CastDialogHost* m_page;
  static bool s_editorOpen;
};
