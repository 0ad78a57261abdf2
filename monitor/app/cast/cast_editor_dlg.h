// What the two broadcast editors share (the common broadcast's and the theme's): a name edit with
// its hint, a content box with its hint, 确定 and 取消, hints that the first click clears, and the
// refusal of an empty name or content with the input left in place.
#pragma once

#include "cast/cast_dialog.h"

#include <ui/edit.h>
#include <ui/rich_edit.h>

#include <string>

extern const wchar_t kContentHint[];
// The icon of a refusal's message box.
inline constexpr wchar_t kRefusedIcon[] = L"stauts/connect-unok.png";

class CastEditorDialog : public CastDialog {
 public:
  static constexpr int kWidth = 420, kHeight = 350;

  void OnWindowClick(int x, int y) override;
  void Destroy() override;

  UIRefPtr<UIEditEx> m_nameEdit;
  UIRefPtr<UIRichEditEx> m_contentBox;

 protected:
  // okId: the id of 确定; nameLimit: the characters the name takes; nameColor: the name's colour
  // once clicked.
  CastEditorDialog(const std::wstring& title, const std::wstring& nameHint, int nameLimit, int okId,
                   unsigned nameColor);
  void ShowTexts(const std::wstring& name, const std::wstring& content);
  void ShowHints();
  // The trimmed name and content, or false after the box that refuses the missing one.
  bool ReadInput(std::wstring& name, std::wstring& content);
  virtual void OnOK() = 0;
  virtual void OnCancel() = 0;

 private:
  void OnOKButton() { OnOK(); }
  void OnCancelButton() { OnCancel(); }

  std::wstring m_nameHint;
  unsigned m_nameColor;
};
