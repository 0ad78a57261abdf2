// "添加常用广播" / "修改常用广播": the title and the text of one common broadcast. The page runs it
// and sends what it hands back; the dialog sends nothing itself.
#pragma once

#include "cast_dialog.h"
#include "cast_records.h"

#include <ui/edit.h>
#include <ui/rich_edit.h>

class CNomalCastDlg : public CastDialog {
 public:
  static constexpr int kWidth = 420, kHeight = 350;
  static constexpr int kSaved = 1123, kUnchanged = 1122, kCancelled = 1124;

  CNomalCastDlg(const std::wstring& title, const tagNomalCastInfo& record);

  void OnOK();
  void OnCancel() { Close(kCancelled); }
  void OnWindowClick(int x, int y) override;
  void Destroy() override;

  tagNomalCastInfo m_record;
  UIRefPtr<UIEditEx> m_titleEdit;
  UIRefPtr<UIRichEditEx> m_contentBox;
};

// What both broadcast editors do with their content box: the limit, the closing line break and
// the hint that the first click clears.
void SetUpContentBox(UIRichEditEx& box);
void ClearContentHintOnClick(UIRichEditEx& box, const std::wstring& hint);
extern const wchar_t kContentHint[];
