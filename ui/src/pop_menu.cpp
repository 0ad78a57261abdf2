// The notification-area menu: icon items and separators over an icon column.
#include <ui/canvas.h>
#include <ui/menu.h>

#include <gdiplus/image.h>

namespace {

constexpr unsigned kIconColumn = 0xffe4efe9;

}  // namespace

UIPopMenu::UIPopMenu() { m_textIndent = 35; }

UIPopMenu::~UIPopMenu() { RemoveAll(); }

void UIPopMenu::AddItem(const std::wstring& text, int id, Gdiplus::Image* icon) {
  m_items.push_back({text, id, false, icon});
}

void UIPopMenu::AddSeparator() { m_items.push_back({L"", 0, true, nullptr}); }

void UIPopMenu::RemoveAll() {
  for (UIMenuItem& item : m_items) delete item.icon;
  m_items.clear();
}

void UIPopMenu::PaintBackground(UICanvas& canvas, const Look& look) {
  UIMenu::PaintBackground(canvas, look);
  canvas.FillRoundRect(kIconColumn, look.corner, 0, 0, 36, m_height);
  canvas.FillRect(look.background, 30, 0, 8, m_height);
}
