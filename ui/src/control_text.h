#pragma once
// What the small controls share: their caption drawing, inside test, greyed colour and hand cursor.
#include <string>

#include <gdiplus/types.h>

#include <ui/canvas.h>
#include <ui/delegate.h>
#include <ui/view.h>

// The text in a font of the size made for this one call; nothing when the text is empty.
void DrawControlText(UICanvas& canvas, const std::wstring& text, Gdiplus::ARGB color, int fontSize, bool bold,
                     int flags, int x, int y, int w, int h);
bool IsInsideView(const UIView& view, int x, int y);
// The colour, or the disabled grey when the view or an ancestor is disabled.
Gdiplus::ARGB EnabledTextColor(const UIView& view, Gdiplus::ARGB color);
// With the flag set: the hand inside the view, the arrow outside; with it clear, nothing.
void ShowHandCursor(const UIView& view, bool handCursor, int x, int y);

// Puts a picture the control owns in its slot, deleting the one it replaces; true when it changed.
bool ReplaceOwnedImage(Gdiplus::Image*& slot, Gdiplus::Image* with);

// Calls a bound delegate while holding the view: the owner may drop the control from its handler.
template <class... Args>
void InvokeHolding(UIView* view, const UIDelegate<Args...>& delegate, Args... args) {
  if (!delegate.IsBound()) return;
  UIRefPtr<UIView> hold(view);
  delegate.Invoke(std::move(args)...);
}
