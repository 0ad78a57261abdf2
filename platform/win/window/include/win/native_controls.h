// Standard controls as the display shows them. A control keeps its own state on its window's
// thread and describes itself here whenever that state changes; a display with native widgets
// (GTK) shows one, the headless display shows nothing. What the user does to a native widget
// comes back as NativeInput through the control's mailbox, announced by NativeInputMessage().
#pragma once

#include <win/rect.h>
#include <win/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win {

enum class NativeKind { Label, GroupBox, PushButton, Edit, PasswordEdit, DropDownList, DropDownCombo };

struct NativeControl {
  NativeKind kind = NativeKind::Label;
  HWND topLevel = nullptr;
  RECT rect{};  // in the top-level window's coordinates
  std::wstring text;
  std::vector<std::wstring> items;
  int selection = -1;
  int textLimit = 0;  // 0: none
  bool visible = true;
  bool enabled = true;
  bool focused = false;
  bool balloonShown = false;
  std::wstring balloonTitle;
  std::wstring balloonText;
  // The last of the widget's edits the control has taken in. The widget's thread may have more
  // edits on their way; until the control has them, its text and selection are older than the
  // widget's and are not shown (they would undo the user's typing and put the caret at the start).
  unsigned editsSeen = 0;

  bool operator==(const NativeControl& o) const {
    return kind == o.kind && topLevel == o.topLevel && SameRect(rect, o.rect) && text == o.text && items == o.items &&
           selection == o.selection && textLimit == o.textLimit && visible == o.visible && enabled == o.enabled &&
           focused == o.focused && balloonShown == o.balloonShown && balloonTitle == o.balloonTitle &&
           balloonText == o.balloonText && editsSeen == o.editsSeen;
  }
  static bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

struct NativeInput {
  enum class Kind { Text, Selection, Click, Focus, DialogResult };
  Kind kind = Kind::Click;
  std::wstring text;
  int selection = -1;
  int result = 0;     // DialogResult: the button's id (IDOK, IDCANCEL...)
  unsigned edit = 0;  // Text and Selection: the widget's count of the user's edits, this one included
};

// Modal dialogs of the desktop: a message box, or the chooser of a file to open.
struct NativeDialog {
  enum class Kind { Message, OpenFile };
  Kind kind = Kind::Message;
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  enum class Icon { None, Information, Warning, Error, Question } icon = Icon::None;
  // A message's buttons from left to right: the result each answers and its text. Esc answers
  // escapeResult (0: Esc does nothing).
  std::vector<std::pair<int, std::wstring>> buttons;
  int escapeResult = 0;
  std::vector<std::pair<std::wstring, std::wstring>> filters;  // (name, pattern)
};

// True when the display shows native widgets for controls.
bool HasNativeControls();
void ShowNativeControl(HWND control, const NativeControl& state);
void DropNativeControl(HWND control);
// Shows the dialog for the hidden model window; its answer arrives as DialogResult input.
// False when the display has no native dialogs.
bool ShowNativeDialog(HWND model, const NativeDialog& dialog);

// The registered message posted to a control when input waits in its mailbox.
UINT NativeInputMessage();
// Any thread: leaves input for the control and posts the message.
void PostNativeInput(HWND control, NativeInput input);
// The control's thread: the oldest input waiting, if any.
std::optional<NativeInput> TakeNativeInput(HWND control);

}  // namespace win
