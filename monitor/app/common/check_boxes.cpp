#include "common/check_boxes.h"

#include <gdiplus/image.h>
#include <ui/lang_table.h>
#include <ui/skin.h>

#include <memory>

UIRefPtr<UICheck2> MakeConsoleCheck(UIView* parent, int id, const wchar_t* text) {
  // The joined strip is a new image; the two pictures it was made of are ours to free.
  const std::unique_ptr<Gdiplus::Image> unchecked(LoadSkinImage(L"logon/uncheck.png"));
  const std::unique_ptr<Gdiplus::Image> checked(LoadSkinImage(L"logon/check.png"));
  UIRefPtr<UICheck2> check(
      new UICheck2(parent, id, JoinStateImages(unchecked.get(), checked.get(), nullptr, nullptr), 0, 0, 0, 0));
  check->SetText(LangTable::GetText(text));
  check->SetFontSize(12);
  return check;
}
