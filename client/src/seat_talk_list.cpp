/*
 * Adjusts the toolkit's bubble list by moving its scroll bar and painting a strip over the right
 * edge.
 */
#include "seat_talk_list.h"

#include <ui/canvas.h>

namespace seat {

UIListExForTalk::UIListExForTalk(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h)
    : ::UIListExForTalk(parent, id, x, y, w, h) {
  m_scroll->SetAnchors(550, 0, -1, -1, 8, -1);
}

void UIListExForTalk::OnPaint(UICanvas& canvas) {
  ::UIListExForTalk::OnPaint(canvas);
  // Filled after the base paint, which would otherwise cover it. In a list 560 wide it starts at
  // 550, level with the scroll bar.
  canvas.FillRect(kStripColor, m_width - 10, 0, 10, m_height);
}

}  // namespace seat
