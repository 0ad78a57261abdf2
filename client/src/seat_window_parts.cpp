/*
 * Builds the buttons and paints the title strip that the seat's windows have in common, so that
 * they look alike. The button makers return the new button already positioned; the painter keeps
 * no state and takes all it needs as arguments.
 */
#include "seat_window_parts.h"

#include <memory>

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>

UIButton3* MakeSeatCloseButton(UIView* window, int id) {
  auto* button = new UIButton3(
      window, id, 0, 0, LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr));
  button->SetAnchors(-1, 2, 5, -1, 16, 16);
  return button;
}

seat::UIButton4* MakeSeatCallButton(UIView* window, int id, int windowWidth, int top) {
  // The strip joins d, h, n, p into the cells normal, hover, pressed, disabled.
  auto* button = new seat::UIButton4(window, id, 0, 0,
                                     LoadSkinImageStates(L"callclient/call_btn_d.png", L"callclient/call_btn_h.png",
                                                         L"callclient/call_btn_n.png", L"callclient/call_btn_p.png"));
  // Half the button's width is taken off the window's middle: in a window 500 wide the button runs
  // from 100 to 400.
  button->SetAnchors(windowWidth / 2 - 150, top, -1, -1, 300, 120);
  button->m_handCursor = true;
  return button;
}

void PaintSeatTitleBar(UICanvas& canvas, int width, Gdiplus::Image* logo, const std::wstring& title) {
  canvas.FillRect(0xff353840, 0, 0, width, kSeatTopBarHeight);
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  // Without a logo the title moves left to 5; with one 16 wide it starts at 21.
  const int logoWidth = logo ? static_cast<int>(logo->GetWidth()) : 0;
  canvas.DrawText(title, 0xff74bbfe, kTextVCenter | kTextEllipsis, logoWidth + 5, 1, width - 37, 20, font.get());
  if (logo) canvas.DrawImageAt(2, 2, logo);
}
