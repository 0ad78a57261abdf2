// Single-line edits: typed characters are appended (Backspace takes the last one back) within
// the text limit; every change of the text reports EN_CHANGE. The password style only changes
// how the text is shown. A balloon tip can be shown on the edit until hidden.
#include "control.h"
#include "control_classes.h"

#include <win/message_loop.h>

namespace win::controls {
namespace {

// Also marks "no limit set": Describe reports this value to the native widget as 0.
constexpr size_t kDefaultLimit = 30000;

}  // namespace

// Filled in by the edit through a pointer in lParam, so the sender and the edit must share an
// address space.
struct BalloonQuery {
  bool shown = false;
  std::wstring title;
  std::wstring text;
};

namespace {

// The text itself is kept as the window text by the default procedure, not in this object. Typing
// and native input both go through SetWindowTextW, so the WM_SETTEXT case is the one place that
// reports EN_CHANGE.
class EditControl : public Control {
 public:
  explicit EditControl(bool password) : m_password(password) {}

  bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    switch (msg) {
      case WM_SETTEXT:
        *result = DefWindowProcW(hwnd, msg, wParam, lParam);
        // Sent after the default procedure has stored the text, so a parent reading it in its
        // handler gets the new one.
        NotifyParent(hwnd, EN_CHANGE);
        return true;
      case WM_CHAR:
        Type(hwnd, static_cast<wchar_t>(wParam));
        return true;
      case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return true;
      case WM_SETFOCUS:
        NotifyParent(hwnd, EN_SETFOCUS);
        return true;
      case WM_KILLFOCUS:
        NotifyParent(hwnd, EN_KILLFOCUS);
        return true;
      case EM_LIMITTEXT:
        m_limit = wParam ? static_cast<size_t>(wParam) : kDefaultLimit;
        return true;
      case EM_GETLIMITTEXT:
        *result = static_cast<LRESULT>(m_limit);
        return true;
      case EM_SHOWBALLOONTIP: {
        const auto* tip = reinterpret_cast<const EDITBALLOONTIP*>(lParam);
        // The result stays 0, as ControlProc initialised it, and a balloon already shown is kept.
        if (!tip) return true;
        m_balloonShown = true;
        m_balloonTitle = tip->pszTitle ? tip->pszTitle : L"";
        m_balloonText = tip->pszText ? tip->pszText : L"";
        *result = TRUE;
        return true;
      }
      case EM_HIDEBALLOONTIP:
        // Title and text are kept; only the flag says whether the balloon is showing.
        m_balloonShown = false;
        *result = TRUE;
        return true;
      default:
        // A registered message gets its number at run time, so it cannot be a case label.
        if (msg == BalloonQueryMessage()) {
          auto* query = reinterpret_cast<BalloonQuery*>(lParam);
          *query = BalloonQuery{m_balloonShown, m_balloonTitle, m_balloonText};
          return true;
        }
        return false;
    }
  }

  void Describe(HWND, NativeControl& native) const override {
    native.kind = m_password ? NativeKind::PasswordEdit : NativeKind::Edit;
    native.textLimit = m_limit == kDefaultLimit ? 0 : static_cast<int>(m_limit);
    native.balloonShown = m_balloonShown;
    native.balloonTitle = m_balloonTitle;
    native.balloonText = m_balloonText;
  }

  void OnNativeInput(HWND hwnd, const NativeInput& input) override {
    // Cuts the text here because WM_SETTEXT does not apply the limit.
    if (input.kind == NativeInput::Kind::Text) SetWindowTextW(hwnd, input.text.substr(0, m_limit).c_str());
  }

 private:
  // Returns without setting the text when nothing would change, so no EN_CHANGE is sent for
  // Backspace on an empty edit or a character beyond the limit.
  void Type(HWND hwnd, wchar_t c) {
    std::wstring text = WindowText(hwnd);
    if (c == L'\b') {
      if (text.empty()) return;
      text.pop_back();
    } else if (c >= L' ' && text.size() < m_limit) {
      text.push_back(c);
    } else {
      return;
    }
    SetWindowTextW(hwnd, text.c_str());
  }

  bool m_password;
  size_t m_limit = kDefaultLimit;
  bool m_balloonShown = false;
  std::wstring m_balloonTitle;
  std::wstring m_balloonText;
};

std::unique_ptr<Control> MakeEdit(const CREATESTRUCTW& cs) {
  return std::make_unique<EditControl>((cs.style & ES_PASSWORD) != 0);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ControlProc(hwnd, msg, wParam, lParam, &MakeEdit);
}

UINT BalloonQueryMessage() {
  // Registered on the first call; the same name gives the same number throughout the session.
  static const UINT message = RegisterWindowMessageW(L"tolvane_balloon_query");
  return message;
}

}  // namespace win::controls

namespace win {

// SendMessageW returns only after the edit has answered, so the query can live on the stack. A
// window that does not know the message leaves it at its defaults, and the result is false. Either
// out pointer may be null.
bool GetShownBalloonTip(HWND edit, std::wstring* title, std::wstring* text) {
  controls::BalloonQuery query;
  SendMessageW(edit, controls::BalloonQueryMessage(), 0, reinterpret_cast<LPARAM>(&query));
  if (title) *title = query.title;
  if (text) *text = query.text;
  return query.shown;
}

}  // namespace win
