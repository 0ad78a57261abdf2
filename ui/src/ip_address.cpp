// The IPv4 address control and its number fields.
#include <ui/canvas.h>
#include <ui/ip_address.h>
#include <ui/window_utils.h>
#include <win/input.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int kFirstFieldId = 3004, kFirstDotId = 3008;
constexpr int kFieldDigits = 3, kMaxOctet = 255;
// A pasted text this long or longer is no address.
constexpr size_t kMaxPasteLength = 16;
constexpr int kDotWidth = 10;

// True for an empty text too, so IsOctet tests for that itself.
bool AllDigits(const std::wstring& text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// One to three digits of a value the address may hold.
bool IsOctet(const std::wstring& text) {
  // The order matters: std::stoi throws on a text without digits, and the length limit keeps its
  // result within an int. "007" passes, "256" does not.
  return !text.empty() && text.size() <= kFieldDigits && AllDigits(text) && std::stoi(text) <= kMaxOctet;
}

}  // namespace

// Stops at the first part that is no octet and returns those before it, so callers must check the
// count: "10.0.x.1" gives two parts, "7." gives one, "1.2.3.4.5" gives five. Leading zeros are
// dropped, "001" becoming "1".
std::vector<std::wstring> SplitAddress(const std::wstring& text) {
  std::vector<std::wstring> parts;
  if (text.empty()) return parts;
  size_t from = 0;
  for (;;) {
    const size_t dot = text.find(L'.', from);
    const std::wstring part = text.substr(from, dot == std::wstring::npos ? std::wstring::npos : dot - from);
    if (!IsOctet(part)) break;
    parts.push_back(std::to_wstring(std::stoi(part)));
    if (dot == std::wstring::npos) break;
    from = dot + 1;
  }
  return parts;
}

UIIPEdit::UIIPEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UILineEdit(parent, id, x, y, width, height) {}

// Indexes run from 1 to 4, left to right. The map holds only the other fields, never this one.
void UIIPEdit::AddPeer(int index, const UIRefPtr<UIIPEdit>& field, int ownIndex) {
  m_peers[index] = field;
  m_ownIndex = ownIndex;
}

// An empty text passes, so that a field can be cleared.
bool UIIPEdit::AcceptsDigits(const std::wstring& text) const { return !m_digitsOnly || text.empty() || IsOctet(text); }

void UIIPEdit::SetText(const std::wstring& text) {
  // A refused text leaves the old one in place, with no sign to the caller.
  if (!AcceptsDigits(text)) return;
  UILineEdit::SetText(text);
}

// The fields hold each other; emptying the map breaks the circle.
void UIIPEdit::Destroy() {
  UILineEdit::Destroy();
  m_peers.clear();
}

bool UIIPEdit::IsCtrlHeld() const { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Null beyond either end of the row, and for every index once Destroy has emptied the map; callers
// test for it.
UIIPEdit* UIIPEdit::Peer(int index) const {
  auto it = m_peers.find(index);
  return it == m_peers.end() ? nullptr : it->second.get();
}

void UIIPEdit::MoveTo(UIIPEdit* neighbour) {
  neighbour->UIView::SetFocus();
  SetSelection(-1, -1);
  ScrollAndRepaint();
}

void UIIPEdit::OnLButtonDown(int x, int y) {
  UILineEdit::OnLButtonDown(x, y);
  // A selection left in another field would otherwise stay visible beside the one made here.
  for (const auto& [index, peer] : m_peers) peer->SetSelection(-1, -1);
  Invalidate();
}

void UIIPEdit::OnKeyDown(UINT key) {
  const int length = static_cast<int>(GetText().size());
  const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  UIIPEdit* previous = Peer(m_ownIndex - 1);
  UIIPEdit* next = Peer(m_ownIndex + 1);
  switch (key) {
    case VK_BACK:
      // Backspace at the start of a field only steps back; the digit before the dot needs a second
      // press. With a selection, the line edit handles the key.
      if (IsEditable() && GetSelStart() < 0 && GetCaret() == 0) {
        if (previous) previous->UIView::SetFocus();
        return;
      }
      break;
    case VK_LEFT:
      // With shift held the key goes to the line edit, so a selection never crosses into another
      // field.
      if (!shift && GetCaret() == 0) {
        if (previous) MoveTo(previous);
        return;
      }
      break;
    case VK_RIGHT:
      if (!shift && GetCaret() == length) {
        if (next) MoveTo(next);
        return;
      }
      break;
    case VK_SPACE:
    case VK_OEM_PERIOD:
    case VK_DECIMAL:
      // The next field is entered with its whole text selected, so the first digit typed replaces
      // it. In an empty field or the last one the key does nothing, and it never enters the text.
      if (length > 0 && next) {
        SetSelection(-1, -1);
        const int nextLength = static_cast<int>(next->GetText().size());
        next->SetSelection(0, nextLength);
        next->SetCaret(nextLength);
        next->Invalidate();
        next->UIView::SetFocus();
      }
      return;
    case VK_TAB:
    case VK_CONTROL:
      return;
    default:
      break;
  }
  UILineEdit::OnKeyDown(key);
}

// A full field passes the typed digits on to the next one; a value above 255 is refused here,
// so it never reaches the logon as a non-address.
void UIIPEdit::OnImeChar(const std::wstring& text) {
  if (m_digitsOnly && (text.size() > kFieldDigits || !AllDigits(text))) return;
  if (!IsEditable() || text.empty() || IsCtrlHeld()) return;
  // Deleted before the limit is tested: with "192" selected, typing 5 starts this field anew
  // instead of jumping to the next.
  DeleteSelection();
  if (GetLimit() >= 0 && static_cast<int>(GetText().size()) >= GetLimit()) {
    if (UIIPEdit* next = Peer(m_ownIndex + 1)) {
      next->UIView::SetFocus();
      // Replaces all the next field held. In the last field there is no next, and the digit is
      // dropped.
      next->SetText(text);
    }
    return;
  }
  std::wstring typed = GetText();
  // The test is on the text as it would become, with the caret's place counted: 6 after "25" makes
  // 256 and is refused, while 2 before "55" makes 255 and passes.
  typed.insert(static_cast<size_t>(GetCaret()), text);
  if (m_digitsOnly && !IsOctet(typed)) return;
  UILineEdit::OnImeChar(text);
}

void UIIPEdit::Paste() {
  if (!IsEditable()) return;
  std::optional<std::wstring> pasted = ReadClipboardText(GetHWND());
  if (!pasted) return;
  DeleteSelection();
  // An address copied with its line end must still match; spaces stay, and a part holding one is
  // no octet.
  std::erase_if(*pasted, [](wchar_t c) { return c == L'\r' || c == L'\n' || c == L'\t'; });
  const std::vector<std::wstring> parts =
      pasted->size() < kMaxPasteLength ? SplitAddress(*pasted) : std::vector<std::wstring>();
  // One number fills this field alone; four fill the whole row from the first field, whichever one
  // took the paste. With any other count only the selection is gone.
  if (parts.size() == 1) {
    UILineEdit::SetText(parts[0]);
  } else if (parts.size() == 4) {
    if (m_ownIndex >= 1 && m_ownIndex <= 4) UILineEdit::SetText(parts[static_cast<size_t>(m_ownIndex - 1)]);
    for (const auto& [index, peer] : m_peers)
      if (index >= 1 && index <= 4) peer->SetText(parts[static_cast<size_t>(index - 1)]);
  }
  ScrollAndRepaint();
  Notify();
}

UIIPAdressCtrl::UIIPAdressCtrl(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : UIView(parent, id, x, y, width, height) {
  // A first width only; OnPaint places the fields from the control's current size.
  const int fieldWidth = (width - 20) / 3;
  for (int k = 0; k < 4; ++k) {
    UIRefPtr<UIIPEdit> field = Add<UIIPEdit>(kFirstFieldId + k, 0, 0, fieldWidth, k == 0 ? height - 1 : height);
    field->SetLimit(kFieldDigits);
    field->SetDigitsOnly(true);
    m_fields.push_back(field);
  }
  // A second pass, since each field needs the other three to exist: the second field gets own
  // index 2 and peers 1, 3 and 4.
  for (int k = 0; k < 4; ++k)
    for (int other = 0; other < 4; ++other)
      if (other != k) m_fields[static_cast<size_t>(k)]->AddPeer(other + 1, m_fields[static_cast<size_t>(other)], k + 1);
  MakeDots();
}

void UIIPAdressCtrl::MakeDots() {
  // New slots are null and only those are filled, so OnPaint can call this each time without
  // adding dots twice.
  m_dots.resize(3);
  for (int k = 0; k < 3; ++k)
    if (!m_dots[static_cast<size_t>(k)])
      m_dots[static_cast<size_t>(k)] = Add<UILable>(kFirstDotId + k, 0, 0, kDotWidth, GetHeight());
}

void UIIPAdressCtrl::SetRounded(bool rounded, float cornerSize) {
  if (rounded == m_rounded && cornerSize == m_cornerSize) return;
  m_rounded = rounded;
  m_cornerSize = cornerSize;
  Invalidate();
}

void UIIPAdressCtrl::SetAddress(const std::wstring& text) {
  const std::vector<std::wstring> parts = SplitAddress(text);
  // All or nothing: "10.0.0" changes no field.
  if (parts.size() != 4) return;
  for (size_t k = 0; k < 4; ++k) m_fields[k]->SetText(parts[k]);
}

std::wstring UIIPAdressCtrl::GetAddress() {
  std::wstring address;
  // Empty fields are not left out: four blank ones give "...", so a text that isn't empty need not
  // be a full address.
  for (size_t k = 0; k < m_fields.size(); ++k) address += (k ? L"." : L"") + m_fields[k]->GetText();
  m_address = address;
  return address;
}

void UIIPAdressCtrl::SetFocus() {
  if (!m_fields.empty()) m_fields.front()->UIView::SetFocus();
}

void UIIPAdressCtrl::Destroy() {
  UIView::Destroy();
  // Each field is held by the other three as well, so clearing m_fields alone would not free them;
  // their own Destroy lets go of the peers.
  for (UIRefPtr<UIIPEdit>& field : m_fields) field->Destroy();
  m_fields.clear();
  m_dots.clear();
}

void UIIPAdressCtrl::OnPaint(UICanvas& canvas) {
  // Must come before MakeDots, which would otherwise make new dots for a destroyed control.
  if (m_fields.size() != 4) return;  // destroyed
  MakeDots();
  const int w = GetWidth(), h = GetHeight();
  if (m_rounded && m_cornerSize > 0) {
    canvas.SetAntiAlias(true);
    canvas.FillRoundRect(0xffffffff, m_cornerSize, 0, 0, w, h);
    canvas.DrawRoundRect(1, m_borderColor, m_cornerSize, 0, 0, w, h);
  } else {
    canvas.FillRect(0xffffffff, 0, 0, w, h);
    canvas.DrawRect(1, m_borderColor, 0, 0, w, h);
  }
  // The three dots take 30 pixels and the fields share the rest: a width of 190 gives 40, with
  // fields at 0, 50, 100 and 150 and dots at 40, 90 and 140.
  const int fw = (w - 30) / 4;
  const struct {
    UIView* view;
    int x, width;
  } places[] = {
      {m_fields[0].get(), 0, fw - 1},           {m_dots[0].get(), fw, kDotWidth},
      {m_fields[1].get(), fw + 10, fw},         {m_dots[1].get(), 2 * fw + 10, kDotWidth},
      {m_fields[2].get(), 2 * fw + 20, fw - 1}, {m_dots[2].get(), 3 * fw + 20, kDotWidth},
      {m_fields[3].get(), 3 * fw + 30, fw - 1},
  };
  for (const auto& p : places) p.view->SetAnchors(p.x, 1, -1, -1, p.width, h - 4);
  for (const UIRefPtr<UILable>& dot : m_dots) {
    dot->SetText(L".");
    dot->SetTextColor(m_dotColor);
    dot->Invalidate();
  }
}
