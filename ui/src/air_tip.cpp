// The tool tip: lines of text that hide at a click or 3000 ms after they were shown.
#include <ui/menu.h>

void UIAirTip::AddText(const std::wstring& text) { Items().push_back({text, 1, false, nullptr}); }

void UIAirTip::SetText(const std::wstring& text) {
  Items().clear();
  AddText(text);
}

void UIAirTip::ShowAt(int x, int y) { ShowPopup(x, y, 3000); }

void UIAirTip::Hide() {
  if (IsShown()) ClosePopup();
}

bool UIAirTip::OnTimer(UINT_PTR id) {
  if (id != kPopupTimerId) return true;
  ClosePopup();
  return false;
}
