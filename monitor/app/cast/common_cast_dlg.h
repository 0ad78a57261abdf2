// "添加常用广播" / "修改常用广播": the title and the text of one common broadcast. The page runs it
// and sends what it hands back; the dialog sends nothing itself.
#pragma once

#include "cast/cast_editor_dlg.h"
#include "replies/cast_records.h"

class CNomalCastDlg : public CastEditorDialog {
 public:
  static constexpr int kSaved = 1123, kUnchanged = 1122, kCancelled = 1124;

  CNomalCastDlg(const std::wstring& title, const tagNomalCastInfo& record);

  void OnOK() override;
  void OnCancel() override { Close(kCancelled); }

  tagNomalCastInfo m_record;
};
