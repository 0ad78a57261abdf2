/*
 * A check box that draws its mark from one image and its caption beside it. A press is remembered
 * until the button comes up, and a release inside the view toggles the state and calls the click
 * handler. The control owns the image passed to it.
 */
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/check_box.h>

#include "control_text.h"

namespace {

constexpr int kCaptionGap = 4;

}  // namespace

UICheck2::UICheck2(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* image, int x, int y, int width, int height)
    : UIView(parent, id), m_image(image) {
  SetRect(x, y, width, height);
}

UICheck2::UICheck2(const UIRefPtr<UIView>& parent, int id, Gdiplus::Image* image, const std::wstring& text, int x,
                   int y, int width, int height)
    : UICheck2(parent, id, image, x, y, width, height) {
  m_text = text;
}

UICheck2::~UICheck2() { delete m_image; }

void UICheck2::Destroy() {
  UIView::Destroy();
  delete m_image;
  // The destructor deletes the image too, so the pointer must be null by then.
  m_image = nullptr;
}

void UICheck2::OnPaint(UICanvas& canvas) {
  int captionX = 0;
  if (m_image) {
    // The image holds two pictures side by side, unchecked on the left and checked on the right.
    const int half = static_cast<int>(m_image->GetWidth()) / 2;
    const int h = static_cast<int>(m_image->GetHeight());
    canvas.DrawImage(0, (GetHeight() - h) / 2, half, h, m_checked ? half : 0, 0, half, h, m_image);
    captionX = half + kCaptionGap;
  }
  DrawControlText(canvas, m_text, m_textColor, m_fontSize, false, kTextVCenter | kTextEllipsis, captionX, -1,
                  GetWidth() - captionX, GetHeight());
}

void UICheck2::OnLButtonDown(int, int) {
  m_pressed = true;
  Invalidate();
}

void UICheck2::OnLButtonUp(int x, int y) {
  const bool click = m_pressed && IsInsideView(*this, x, y);
  m_pressed = false;
  if (!click) return;
  // Toggled before the handler runs, so the handler sees the new state.
  m_checked = !m_checked;
  Invalidate();
  InvokeHolding(this, m_click);
}
