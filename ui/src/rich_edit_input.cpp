/*
 * Turns mouse, keyboard, IME and clipboard input into changes of the caret, the selection and the
 * items. The caret is an item index, and the selection is the half-open range from m_selStart to
 * m_selEnd, with a negative start meaning none. A press sets the caret, which then serves as the
 * fixed end of a drag. Typed and composed text both pass through OnImeChar, while menu commands
 * and Ctrl shortcuts share Copy, Cut and Paste.
 */
#include <ui/lang_table.h>
#include <ui/menu.h>
#include <ui/rich_edit.h>
#include <ui/window_utils.h>
#include <win/clipboard.h>
#include <win/global_memory.h>
#include <win/input.h>

#include <algorithm>

namespace {

constexpr int kCopyId = 3001, kPasteId = 3002, kCutId = 3003;

// GetKeyState sets the high bit of its SHORT result while the key is down, which makes the value
// negative.
bool IsKeyDown(int key) { return ::GetKeyState(key) < 0; }

}  // namespace

void UIRichEdit::OnLButtonDown(int x, int y) {
  m_mouseDown = 1;
  const int index = HitTest(x, y);
  // A press that hits no item, or lands in a read-only box, keeps the old caret and selection.
  if (index >= 0 && m_editable) {
    DropSelection();
    m_caret = index;
  }
  Invalidate();
}

void UIRichEdit::OnLButtonUp(int, int) { m_mouseDown = 0; }

void UIRichEdit::OnMouseMove(int x, int y) {
  if (!m_mouseDown || !m_editable) return;
  const int index = HitTest(x, y);
  if (index < 0) return;
  // The caret stays put as the anchor, so the range can flip around it: with the caret at 7,
  // dragging to 3 selects 3 to 7, and dragging to 9 selects 7 to 9.
  if (index < m_caret)
    m_selStart = index, m_selEnd = m_caret;
  else if (index > m_caret)
    m_selStart = m_caret, m_selEnd = index;
  else
    DropSelection();
  Invalidate();
}

void UIRichEdit::OnRButtonDown(int x, int y) { ShowContextMenu(x, y); }

void UIRichEdit::OnMouseWheel(int x, int y, float steps) {
  if (m_scroll) m_scroll->OnMouseWheel(x, y, steps);
}

void UIRichEdit::ShowContextMenu(int x, int y) {
  UIRefPtr<UIMenu> menu(new UIMenu);
  if (m_editable) {
    menu->AddItem(LangTable::GetText(L"复制"), kCopyId);
    menu->AddItem(LangTable::GetText(L"粘贴"), kPasteId);
    menu->AddItem(LangTable::GetText(L"剪切"), kCutId);
  }
  const UIRect screen = GetScreenRect();
  switch (UIMenu::TrackPopup(menu.get(), screen.x + x, screen.y + y)) {
    case kCopyId:
      Copy();
      break;
    case kPasteId:
      Paste();
      break;
    case kCutId:
      Cut();
      break;
    default:
      break;
  }
  menu->Destroy();
  menu.Reset();
  Invalidate();
}

void UIRichEdit::OnChar(const std::wstring& text) { OnImeChar(text); }

void UIRichEdit::OnImeChar(const std::wstring& text) {
  // Backspace and Enter are handled in OnKeyDown. Dropping their characters here keeps Enter from
  // inserting a second break and Backspace from inserting a control character.
  if (!m_editable || text.empty() || text.front() == L'\b' || text.front() == L'\r') return;
  InsertText(text);
}

void UIRichEdit::OnImeComposition() {
  if (!m_editable) return;
  const POINT caret = CaretPosition();
  // Keeps the input method's window beside the caret as the composition changes.
  SetImePosition(caret.x, caret.y);
}

void UIRichEdit::MoveLeft(bool shift) {
  if (!shift) {
    if (m_caret >= 1) --m_caret;
    DropSelection();
    return;
  }
  const int d = std::max(0, m_caret - 1);
  if (m_selStart >= 0) {
    // The end that coincides with the caret moves, and the other stays. From caret 5 without a
    // selection, Shift+Left selects 4 to 5; Shift+Right then moves the start back to 5, and the
    // empty range is dropped.
    if (m_caret == m_selEnd)
      m_selEnd = d;
    else if (m_caret == m_selStart)
      m_selStart = d;
  } else {
    m_selStart = d, m_selEnd = m_caret;
  }
  m_caret = d;
  if (m_selStart == m_selEnd) DropSelection();
}

void UIRichEdit::MoveRight(bool shift) {
  const int n = NextCaretIndex(m_caret);
  if (!shift) {
    m_caret = n;
    DropSelection();
    return;
  }
  if (m_selStart >= 0) {
    if (m_caret == m_selStart)
      m_selStart = n;
    else if (m_caret == m_selEnd)
      m_selEnd = n;
    m_caret = n;
  } else if (m_caret < ItemCount() - 1) {
    m_selStart = m_caret, m_selEnd = n;
    m_caret = n;
  }
  if (m_selStart >= 0 && m_selStart == m_selEnd) DropSelection();
}

void UIRichEdit::MoveVertically(int step) {
  int line = LineOf(m_caret), column = m_caret - (line >= 0 ? m_lines[static_cast<size_t>(line)].first : 0);
  if (line < 0) line = 0, column = 0;  // after the last item
  const int target = line + step;
  if (target < 0 || target >= static_cast<int>(m_lines.size())) return;
  const RichTextLine& to = m_lines[static_cast<size_t>(target)];
  // The column counts items, not pixels, and is cut to the target line's length: column 6 on a
  // line spanning 10 to 14 gives 14 here, not 16.
  int caret = std::min({to.first + column, to.end, ItemCount()});
  if (caret > 0 && IsNewline(caret - 1)) --caret;
  m_caret = std::max(0, caret);
}

void UIRichEdit::OnKeyDown(UINT key) {
  const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  switch (key) {
    case VK_BACK:
      if (!m_editable) return;
      if (m_selStart >= 0) {
        DeleteSelection();
      } else if (m_caret > 0) {
        DeleteAt(m_caret - 1);
        --m_caret;
      }
      Relayout();
      Invalidate();
      return;
    case VK_RETURN:
      // The line feed passes the filter in OnImeChar, which also rejects it in a read-only box.
      OnChar(L"\n");
      return;
    case VK_ESCAPE:
      DropSelection();
      break;
    case VK_LEFT:
      MoveLeft(shift);
      break;
    case VK_RIGHT:
      MoveRight(shift);
      break;
    case VK_UP:
      MoveVertically(-1);
      break;
    case VK_DOWN:
      MoveVertically(1);
      break;
    case VK_DELETE:
      if (!m_editable) return;
      if (m_selStart >= 0)
        DeleteSelection();
      else if (m_caret >= 0 && m_caret < ItemCount() - 1)
        DeleteAt(m_caret);
      Relayout();
      Invalidate();
      return;
    default:
      if (!ctrl) return;
      if (key == 'A') {
        m_selStart = 0;
        m_selEnd = std::max(0, ItemCount() - 1);
        break;
      }
      if (key == 'C') Copy();
      if (key == 'V') Paste();
      if (key == 'X') Cut();
      return;
  }
  Invalidate();
}

// The result lets Cut keep the text when the clipboard could not be written.
bool UIRichEdit::PutSelectionOnClipboard() { return WriteClipboardText(GetHWND(), GetSelectedText()); }

void UIRichEdit::Copy() { PutSelectionOnClipboard(); }

void UIRichEdit::Cut() {
  if (!m_editable || !PutSelectionOnClipboard()) return;
  DeleteSelection();
}

// Nothing is deleted unless there is text to put in its place.
void UIRichEdit::Paste() {
  if (!m_editable) return;
  const std::optional<std::wstring> pasted = ReadClipboardText(GetHWND());
  if (!pasted) return;
  DeleteSelection();
  InsertText(*pasted);
}
