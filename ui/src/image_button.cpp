/*
 * Buttons drawn from one image strip whose equal cells, side by side, each show one state. The
 * strip sets the button's size when it is built, and the state kept by the base class picks the
 * cell at each paint. The button owns the strip and deletes it. The last class also runs a
 * callback on the press, and asks for a repaint after each mouse event it handles.
 */
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/image_button.h>

#include <algorithm>

#include "control_text.h"

namespace {

// A null strip gives size zero. The division rounds down: 100 pixels in 3 cells make 33 each, and
// the last pixel is never drawn.
int CellWidth(Gdiplus::Image* strip, int cells) { return strip ? static_cast<int>(strip->GetWidth()) / cells : 0; }
int StripHeight(Gdiplus::Image* strip) { return strip ? static_cast<int>(strip->GetHeight()) : 0; }

}  // namespace

UIStripButton::UIStripButton(const UIRefPtr<UIView>& parent, int id, int x, int y, Gdiplus::Image* strip, int cells)
    : UIStateButton(parent, id, x, y, CellWidth(strip, cells), StripHeight(strip), kNormal),
      m_image(strip),
      m_cells(cells) {}

UIStripButton::~UIStripButton() { delete m_image; }

void UIStripButton::Destroy() {
  UIStateButton::Destroy();
  delete m_image;
  // Null keeps the destructor from deleting the image twice and makes OnPaint skip the picture.
  m_image = nullptr;
}

void UIStripButton::OnPaint(UICanvas& canvas) {
  const bool enabled = IsEnabledWithParents();
  if (m_image) {
    int cell = std::clamp(GetState(), 0, m_cells - 1);
    if (m_cells > kDisabled && !enabled) cell = kDisabled;
    const int cellWidth = CellWidth(m_image, m_cells);
    canvas.DrawImage(0, 0, GetWidth(), GetHeight(), cell * cellWidth, 0, cellWidth, StripHeight(m_image), m_image);
  }
  DrawControlText(canvas, GetText(), EnabledTextColor(*this, m_textColor), m_fontSize, false,
                  kTextCenter | kTextVCenter, 0, 0, GetWidth(), GetHeight());
}

UIButton3::UIButton3(const UIRefPtr<UIView>& parent, int id, int x, int y, Gdiplus::Image* strip)
    : UIStripButton(parent, id, x, y, strip, 3) {}

void UIButton3::OnSetCursor(int x, int y) { ShowHandCursor(*this, m_handCursor, x, y); }

UIButton4::UIButton4(const UIRefPtr<UIView>& parent, int id, int x, int y, Gdiplus::Image* strip)
    : UIStripButton(parent, id, x, y, strip, 4) {}

void UIComboxButton::OnLButtonDown(int x, int y) {
  UIButton4::OnLButtonDown(x, y);
  InvokeHolding(this, m_press);
  Invalidate();
}

void UIComboxButton::OnLButtonUp(int x, int y) {
  UIButton4::OnLButtonUp(x, y);
  Invalidate();
}

void UIComboxButton::OnMouseMove(int x, int y) {
  UIButton4::OnMouseMove(x, y);
  Invalidate();
}

void UIComboxButton::OnMouseLeave() {
  UIButton4::OnMouseLeave();
  Invalidate();
}
