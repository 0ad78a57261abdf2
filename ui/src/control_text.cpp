/*
 * Stateless helpers the small controls use to draw captions, test the mouse position, pick a
 * colour or cursor and swap a picture they own.
 */
#include "control_text.h"

#include <gdiplus/image.h>
#include <ui/fonts.h>
#include <win/input.h>

#include <memory>

void DrawControlText(UICanvas& canvas, const std::wstring& text, Gdiplus::ARGB color, int fontSize, bool bold,
                     int flags, int x, int y, int w, int h) {
  if (text.empty()) return;
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(static_cast<float>(fontSize), bold));
  canvas.DrawText(text, color, flags, x, y, w, h, font.get());
}

bool IsInsideView(const UIView& view, int x, int y) {
  return x >= 0 && x < view.GetWidth() && y >= 0 && y < view.GetHeight();
}

Gdiplus::ARGB EnabledTextColor(const UIView& view, Gdiplus::ARGB color) {
  return view.IsEnabledWithParents() ? color : kUIDisabledTextColor;
}

void ShowHandCursor(const UIView& view, bool handCursor, int x, int y) {
  if (!handCursor) return;
  ::SetCursor(LoadCursorW(nullptr, IsInsideView(view, x, y) ? IDC_HAND : IDC_ARROW));
}

bool ReplaceOwnedImage(Gdiplus::Image*& slot, Gdiplus::Image* with) {
  // Setting the same picture again must stop here, or the delete would leave the slot pointing at
  // freed memory; a null replacement simply empties the slot.
  if (slot == with) return false;
  delete slot;
  slot = with;
  return true;
}
