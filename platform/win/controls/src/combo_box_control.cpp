// Combo boxes: a list of texts with at most one selected. A drop-down list's text is its
// selected item; an editable drop-down has a text of its own that typing changes (CBN_EDITCHANGE)
// and that choosing an item replaces. A selection the user makes (arrow keys or the native
// widget) reports CBN_SELCHANGE; one made by CB_SETCURSEL or CB_SELECTSTRING reports nothing.
#include "control.h"
#include "control_classes.h"

#include <win/input.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace win::controls {
namespace {

// Converts one character at a time, so the length stays the same and a lowered key can be compared
// with the front of a lowered item.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The capacity counts the terminator: "Hello" with capacity 4 copies "Hel" plus the null and
// returns 3. Without a buffer nothing is written and the full length comes back.
LRESULT CopyOut(const std::wstring& text, LPWSTR out, size_t capacity) {
  if (!out || capacity == 0) return static_cast<LRESULT>(text.size());
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// m_selection is -1 or a valid index into m_items, and each change of the list shifts or clears it
// to keep that true. The handlers change only this state and notify the parent; ControlProc
// mirrors the result afterwards.
class ComboBoxControl : public Control {
 public:
  ComboBoxControl(bool editable, bool sorted) : m_editable(editable), m_sorted(sorted) {}

  bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // Going through the signed INT_PTR turns a wParam of -1 back into the index -1, which means
    // "append" to CB_INSERTSTRING and "no selection" to CB_SETCURSEL.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (msg) {
      case CB_ADDSTRING:
        *result = Insert(m_sorted ? SortedPlace(text) : Count(), text);
        return true;
      // An index outside the list appends. The sort style is not applied here, so the caller
      // decides the place.
      case CB_INSERTSTRING:
        *result = Insert(index < 0 || index > Count() ? Count() : index, text);
        return true;
      case CB_DELETESTRING:
        // The comma operator stores the error first and then returns true, meaning the message was
        // handled.
        if (!Valid(index)) return *result = CB_ERR, true;
        m_items.erase(m_items.begin() + index);
        // The selection follows its item: with item 3 selected, deleting item 1 makes it 2, while
        // deleting item 3 itself leaves none selected.
        if (m_selection == index)
          m_selection = -1;
        else if (m_selection > index)
          --m_selection;
        *result = Count();
        return true;
      case CB_RESETCONTENT:
        m_items.clear();
        m_selection = -1;
        return true;
      case CB_GETCOUNT:
        *result = Count();
        return true;
      case CB_GETCURSEL:
        *result = m_selection;
        return true;
      case CB_SETCURSEL:
        *result = Select(index);
        return true;
      // The message carries no buffer size, so the caller must provide room for the length from
      // CB_GETLBTEXTLEN plus one for the terminator.
      case CB_GETLBTEXT:
        *result = Valid(index) ? CopyOut(m_items[index], reinterpret_cast<LPWSTR>(lParam), m_items[index].size() + 1)
                               : CB_ERR;
        return true;
      case CB_GETLBTEXTLEN:
        *result = Valid(index) ? static_cast<LRESULT>(m_items[index].size()) : CB_ERR;
        return true;
      case CB_FINDSTRING:
        *result = Find(index, text, false);
        return true;
      case CB_FINDSTRINGEXACT:
        *result = Find(index, text, true);
        return true;
      case CB_SELECTSTRING: {
        const int found = Find(index, text, false);
        *result = found == CB_ERR ? CB_ERR : Select(found);
        return true;
      }
      // Zero removes the limit. It holds for typed characters and text from the native widget;
      // text already present is not cut.
      case CB_LIMITTEXT:
        m_limit = wParam ? static_cast<size_t>(wParam) : 0;
        *result = TRUE;
        return true;
      case WM_SETTEXT:
        if (m_editable)
          m_editText = text ? text : L"";
        else
          Select(Find(-1, text ? text : L"", true));
        *result = TRUE;
        return true;
      case WM_GETTEXT:
        *result = CopyOut(Text(), reinterpret_cast<LPWSTR>(lParam), static_cast<size_t>(wParam));
        return true;
      case WM_GETTEXTLENGTH:
        *result = static_cast<LRESULT>(Text().size());
        return true;
      case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return true;
      case WM_KEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
          const int next = std::clamp(m_selection + (wParam == VK_DOWN ? 1 : -1), 0, Count() - 1);
          // At either end the clamp gives back the current index, so nothing is reported. From no
          // selection (-1) both arrows arrive at item 0.
          if (Count() > 0 && next != m_selection) UserSelect(hwnd, next);
          return true;
        }
        return false;
      case WM_CHAR:
        Type(hwnd, static_cast<wchar_t>(wParam));
        return true;
      default:
        return false;
    }
  }

  void Describe(HWND, NativeControl& native) const override {
    native.kind = m_editable ? NativeKind::DropDownCombo : NativeKind::DropDownList;
    native.items = m_items;
    native.selection = m_selection;
    // Replaces the window text Mirror filled in before calling Describe.
    native.text = Text();
    native.textLimit = static_cast<int>(m_limit);
  }

  void OnNativeInput(HWND hwnd, const NativeInput& input) override {
    // The widget's index is checked against the current list, and one that does not fit is dropped
    // without a notification.
    if (input.kind == NativeInput::Kind::Selection && Valid(input.selection)) {
      UserSelect(hwnd, input.selection);
    } else if (input.kind == NativeInput::Kind::Text && m_editable) {
      // A limit of 0 means unlimited, so it must not reach substr, which would return an empty
      // text.
      m_editText = m_limit ? input.text.substr(0, m_limit) : input.text;
      m_selection = -1;
      NotifyParent(hwnd, CBN_EDITCHANGE);
    }
  }

 private:
  int Count() const { return static_cast<int>(m_items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  std::wstring Text() const { return m_editable ? m_editText : Valid(m_selection) ? m_items[m_selection] : L""; }

  // Stops at the first item greater than the text. Equal items are passed over, so adding "b" to
  // a, B, c gives place 2, behind the B.
  int SortedPlace(LPCWSTR text) const {
    const std::wstring key = Lower(text ? text : L"");
    int at = 0;
    while (at < Count() && Lower(m_items[at]) <= key) ++at;
    return at;
  }

  // Requires at to lie within 0 to Count(). A selection at or behind that place moves up with its
  // item, 2 becoming 3 after an insert at 2; -1 is below every place and stays.
  LRESULT Insert(int at, LPCWSTR text) {
    m_items.insert(m_items.begin() + at, text ? text : L"");
    if (m_selection >= at) ++m_selection;
    return at;
  }

  // An invalid index clears the selection but leaves an editable box's own text alone. The parent
  // is not told; UserSelect adds that.
  LRESULT Select(int index) {
    if (!Valid(index)) {
      m_selection = -1;
      return CB_ERR;
    }
    m_selection = index;
    if (m_editable) m_editText = m_items[index];
    return index;
  }

  // The first item after start (wrapping round) that equals the text or, unless exact, begins
  // with it; letter case does not count.
  int Find(int start, LPCWSTR text, bool exact) const {
    const std::wstring key = Lower(text ? text : L"");
    for (int step = 1; step <= Count(); ++step) {
      // With three items and start 1 the order is 2, 0, 1, so the start item is tried last; start
      // -1 begins at item 0. An empty list never enters the loop, which keeps the division by
      // Count() from being reached.
      const int i = (start + step + Count()) % Count();
      const std::wstring item = Lower(m_items[i]);
      if (exact ? item == key : item.compare(0, key.size(), key) == 0) return i;
    }
    return CB_ERR;
  }

  // Selects before notifying, because the parent's handler runs inside the call and may ask for
  // the new selection.
  void UserSelect(HWND hwnd, int index) {
    Select(index);
    NotifyParent(hwnd, CBN_SELCHANGE);
  }

  // Reports CBN_EDITCHANGE only when the text changed: Backspace on an empty text, other control
  // characters and characters beyond the limit return early.
  void Type(HWND hwnd, wchar_t c) {
    if (!m_editable) return;
    if (c == L'\b') {
      if (m_editText.empty()) return;
      m_editText.pop_back();
    } else if (c >= L' ' && (!m_limit || m_editText.size() < m_limit)) {
      m_editText.push_back(c);
    } else {
      return;
    }
    // Typed text no longer stands for the chosen item, even if it happens to equal one.
    m_selection = -1;
    NotifyParent(hwnd, CBN_EDITCHANGE);
  }

  bool m_editable;
  bool m_sorted;
  std::vector<std::wstring> m_items;
  int m_selection = -1;
  std::wstring m_editText;
  size_t m_limit = 0;
};

std::unique_ptr<Control> MakeComboBox(const CREATESTRUCTW& cs) {
  // The type is compared under its mask because the values share bits: CBS_DROPDOWNLIST contains
  // the bit of CBS_DROPDOWN.
  return std::make_unique<ComboBoxControl>((cs.style & CBS_TYPEMASK) == CBS_DROPDOWN, (cs.style & CBS_SORT) != 0);
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ControlProc(hwnd, msg, wParam, lParam, &MakeComboBox);
}

}  // namespace win::controls
