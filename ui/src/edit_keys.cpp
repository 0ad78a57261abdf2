// The edits' keyboard table and clipboard operations.
#include <ui/edit.h>
#include <ui/window_utils.h>
#include <win/clipboard.h>
#include <win/input.h>

#include <algorithm>
#include <optional>

namespace {

// GetKeyState sets the high bit while the key is down; the low bit is the toggle state and is
// masked off.
bool IsDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// A surrogate pair starts at the index.
bool IsPairAt(const std::wstring& text, int index) {
  // Out-of-range indexes give false, so Backspace can pass m_caret - 2 even at caret 1.
  return index >= 0 && index + 1 < static_cast<int>(text.size()) && IsHighSurrogate(text[static_cast<size_t>(index)]) &&
         IsLowSurrogate(text[static_cast<size_t>(index) + 1]);
}

void RemoveAll(std::wstring& text, wchar_t c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

}  // namespace

// The caret sits at one end of the selection and the other end stays put. From caret 3,
// Shift+Right selects 3 to 4 with the caret at 4; Shift+Left then moves the end back to 3, and the
// empty selection is cleared.
void UILineEdit::ExtendSelection(int n) {
  if (!HasSelection()) {
    m_selStart = std::min(n, m_caret);
    m_selEnd = std::max(n, m_caret);
  } else if (m_caret == m_selStart) {
    m_selStart = n;
  } else if (m_caret == m_selEnd) {
    m_selEnd = n;
  }
  m_caret = n;
  if (m_selStart == m_selEnd) ClearSelection();
  ScrollAndRepaint();
}

void UILineEdit::OnKeyDown(UINT key) {
  const int length = static_cast<int>(m_text.size());
  const bool shift = IsDown(VK_SHIFT), ctrl = IsDown(VK_CONTROL);
  switch (key) {
    case VK_BACK:
    case VK_DELETE:
      if (!m_editable) return;
      if (HasSelection()) {
        DeleteSelection();
      } else if (key == VK_BACK && m_caret > 0) {
        const int units = IsPairAt(m_text, m_caret - 2) ? 2 : 1;
        m_caret -= units;
        m_text.erase(static_cast<size_t>(m_caret), static_cast<size_t>(units));
      } else if (key == VK_DELETE && m_caret < length) {
        m_text.erase(static_cast<size_t>(m_caret), IsPairAt(m_text, m_caret) ? 2 : 1);
      } else {
        // Nothing was deleted, so the change delegate must not fire.
        return;
      }
      ScrollAndRepaint();
      Notify();
      return;
    case VK_RETURN:
      if (!WantsReturn()) {
        if (m_enter.IsBound()) m_enter.Invoke();
      } else if (m_editable) {
        // Goes through OnChar so that Enter replaces the selection and obeys the limit like typed
        // text.
        OnChar(L"\n");
      }
      return;
    case VK_ESCAPE:
      if (!HasSelection()) return;
      ClearSelection();
      Invalidate();
      return;
    case VK_LEFT:
      if (shift) return ExtendSelection(m_caret >= 1 ? m_caret - 1 : m_caret);
      if (m_caret > 0) --m_caret;
      ClearSelection();
      ScrollAndRepaint();
      return;
    case VK_RIGHT:
      if (shift) {
        if (HasSelection() || m_caret < length) ExtendSelection(m_caret < length ? m_caret + 1 : m_caret);
        return;
      }
      if (m_caret < length) ++m_caret;
      ClearSelection();
      ScrollAndRepaint();
      return;
    default:
      break;
  }
  if (!ctrl) return;
  switch (key) {
    case 'A':
      m_selStart = 0;
      m_selEnd = m_caret = length;
      Invalidate();
      break;
    case 'C':
      Copy();
      break;
    case 'V':
      Paste();
      break;
    case 'X':
      Cut();
      break;
    default:
      break;
  }
}

bool UILineEdit::PutSelectionOnClipboard() {
  const std::wstring selected =
      HasSelection() ? m_text.substr(static_cast<size_t>(m_selStart), static_cast<size_t>(m_selEnd - m_selStart))
                     : std::wstring();
  return WriteClipboardText(GetHWND(), selected);
}

void UILineEdit::Copy() { PutSelectionOnClipboard(); }

void UILineEdit::Cut() {
  // The clipboard write comes last in the test, so a read-only edit does not touch the clipboard,
  // and a failed write leaves the text in place.
  if (!m_editable || !HasSelection() || !PutSelectionOnClipboard()) return;
  DeleteSelection();
  ScrollAndRepaint();
  Notify();
}

// Nothing is deleted unless there is text to put in its place.
void UILineEdit::Paste() {
  if (!m_editable) return;
  std::optional<std::wstring> pasted = ReadClipboardText(GetHWND());
  if (!pasted) return;
  DeleteSelection();
  if (!KeepsLineBreaks()) {
    // Line breaks are dropped, not turned into spaces: "a", CR, LF, "b" becomes "ab".
    RemoveAll(*pasted, L'\r');
    RemoveAll(*pasted, L'\n');
  }
  RemoveAll(*pasted, L'\t');
  // Unlike typed text, which is refused whole when it does not fit, a paste is cut at the limit.
  InsertAtCaret(*pasted);
  ScrollAndRepaint();
  Notify();
}
