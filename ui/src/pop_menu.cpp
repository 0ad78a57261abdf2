// The notification-area menu: icon items and separators over an icon column.
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/menu.h>

namespace {

constexpr unsigned kIconColumn = 0xffe4efe9;

}  // namespace

UIPopMenu::UIPopMenu() { SetTextIndent(35); }

// The icons are deleted while the list still holds them; the base destructor only clears the list.
UIPopMenu::~UIPopMenu() { RemoveAll(); }

// Takes ownership of the icon, so one image must not serve two items.
void UIPopMenu::AddItem(const std::wstring& text, int id, Gdiplus::Image* icon) {
  Items().push_back({text, id, false, icon});
}

void UIPopMenu::AddSeparator() { Items().push_back({L"", 0, true, nullptr}); }

void UIPopMenu::RemoveAll() {
  for (UIMenuItem& item : Items()) delete item.icon;
  Items().clear();
}

void UIPopMenu::PaintBackground(UICanvas& canvas, const Look& look) {
  UIMenu::PaintBackground(canvas, look);
  canvas.FillRoundRect(kIconColumn, look.corner, 0, 0, 36, GetHeight());
  // Covers the column's rounded right side, from 30 to 38, leaving a straight edge at 30.
  canvas.FillRect(look.background, 30, 0, 8, GetHeight());
}
