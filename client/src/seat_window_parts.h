// What the call window and the chat window share: their close button, their big call button and
// their dark title strip with the logo and the title.
#pragma once

#include <string>

#include <ui/delegate.h>
#include <ui/image_button.h>

#include "seat_controls.h"

namespace Gdiplus {
class Image;
}
class UICanvas;

constexpr int kSeatTopBarHeight = 22;

UIButton3* MakeSeatCloseButton(UIView* window, int id);
// 300 x 120, centred horizontally in a window of that width, at the top given.
seat::UIButton4* MakeSeatCallButton(UIView* window, int id, int windowWidth, int top);
void PaintSeatTitleBar(UICanvas& canvas, int width, Gdiplus::Image* logo, const std::wstring& title);
