// What the broadcast page's timed-broadcast and theme dialogs ask of the page. They know the page
// only through this, so the page and its dialogs do not depend on each other in a circle.
#pragma once

#include "replies/cast_records.h"

#include <win/types.h>

#include <string>

// To the theme manager, both parameters 0: the themes changed.
constexpr UINT WM_LIST_REFRESH = 10003;
// To the timed-broadcast dialog: lParam points to a heap kind (1 themes reloaded, 0 a theme was
// deleted, wParam then points to its heap id); the receiver frees both.
constexpr UINT WM_CMD_RESULT = 10002;

// The page's dialogs that get told when the themes change, one of each open at a time.
enum class CastDialogSlot { kThemeManager, kTimedCast };

class CastDialogHost {
 public:
  virtual const CastRecords& Records() const = 0;
  // 0 play, 1 edit, 2 delete the time row, 3 delete the theme (after a warning when it has times).
  virtual void OnTimeCastRowCmd(int command, int id, std::wstring title) = 0;
  virtual void AddTheme(const merix::tagTimeCastInfo& theme) = 0;
  virtual void EditTheme(const merix::tagTimeCastInfo& theme) = 0;
  virtual void DialogOpened(CastDialogSlot slot, HWND window) = 0;
  // Clears the slot only if it still holds this window.
  virtual void DialogClosed(CastDialogSlot slot, HWND window) = 0;

 protected:
  ~CastDialogHost() = default;
};
