/*
 * Renders the state of the main frame and its call and chat windows as text, one key=value line
 * per value. Parts that do not exist are left out instead of being written with an empty value, so
 * a reader must allow for missing keys.
 */
#include "seat_state_dump.h"

#include <sstream>

#include <ui/label.h>
#include <win/unicode.h>
#include <win/user.h>

#include "flat_button_ex.h"
#include "main_frame.h"
#include "seat_controls.h"
#include "seat_talk_list.h"

namespace {

// One line per value: the labels' line breaks become blanks.
std::string OneLine(const std::wstring& text) {
  // Replacing single bytes after the conversion is sound, since UTF-8 never uses these values
  // inside a multi-byte character. Each byte gives its own blank, so "a\r\nb" becomes "a", two
  // blanks, "b".
  std::string line = WideToUtf8(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

const char* Shown(const UIFrame* window) { return window && ::IsWindowVisible(window->m_hWnd) ? "shown" : "hidden"; }

}  // namespace

std::string SeatStateText(CUIMainFrame& frame) {
  std::ostringstream out;
  out << "link=" << (frame.IsConnected() ? "up" : "down") << "\n";
  out << "blinking=" << (frame.IsBlinking() ? 1 : 0) << "\n";
  UIMainView* view = frame.MainView();
  if (!view) return out.str();
  if (CallNetAdminDlg* call = view->m_callDlg.get()) {
    out << "call=" << Shown(call) << "\n";
    if (call->m_callButton) out << "callbutton=" << (call->m_callButton->IsEnabled() ? "on" : "off") << "\n";
    if (call->m_cooldownLabel) out << "cooldown=" << OneLine(call->m_cooldownLabel->GetText()) << "\n";
    if (call->m_refusalLabel) out << "refusal=" << OneLine(call->m_refusalLabel->GetText()) << "\n";
    if (call->m_sendMsgButton) out << "unread=" << call->m_sendMsgButton->Count() << "\n";
  }
  if (CallNetAdminDlgEx* chat = view->m_chatDlg.get()) {
    out << "chat=" << Shown(chat) << "\n";
    // The text is taken from the second cell; a row with fewer cells still gives a line, such as
    // "bubble=seat|".
    if (chat->m_list)
      for (const TalkRow& row : chat->m_list->GetRows())
        out << "bubble=" << (row.leftSide ? "desk" : "seat") << "|"
            << OneLine(row.cells.size() > 1 ? row.cells[1] : L"") << "\n";
  }
  return out.str();
}
