// The combo box's pop-up list: items, placement, painting, hover, wheel and the keep-open check.
#include <gdiplus/font.h>
#include <ui/canvas.h>
#include <ui/combo_box.h>
#include <ui/fonts.h>
#include <ui/menu.h>
#include <win/input.h>
#include <win/system.h>

#include <algorithm>
#include <cwctype>

#include "control_timing.h"

namespace {

constexpr UINT_PTR kKeepOpenTimerId = 1000;
constexpr UINT kKeepOpenMilliseconds = 100;
constexpr int kTrackWidth = 10;
constexpr unsigned kHoverFill = 0xff4791d2, kTrackFill = 0xffd6dbe9, kOutline = 0xff2a89cc;

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // With both end iterators given, texts of different lengths compare unequal instead of being
  // read past the end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// Only the window holds the list by itself, so a list never shown goes with its combo's reference.
ComboxMenu::ComboxMenu() : m_font(CreateUIFont(12, false)) {
  SetRefCount(0);
  m_scroll = Add<UIVScroll>(kScrollId, kWheelStep);
  m_scroll->SetAnchors(-1, 1, 1, 1, -1, -1);
}

ComboxMenu::~ComboxMenu() = default;

void ComboxMenu::AddItem(int value, const std::wstring& text) {
  // A value of -1 asks for the lowest unused one: with 0, 1 and 3 taken, the item gets 2. Other
  // values are stored as given, without a check for duplicates.
  if (value == -1) {
    value = 0;
    while (std::any_of(m_items.begin(), m_items.end(), [value](const ComboxItem& i) { return i.value == value; }))
      ++value;
  }
  m_items.push_back({text, value});
  UpdateScrollRange();
}

// Returns the first match or null. The pointer leads into m_items, so adding or removing items can
// invalidate it.
const ComboxItem* ComboxMenu::FindItem(const std::wstring& text) const {
  for (const ComboxItem& item : m_items)
    if (SameIgnoringCase(item.text, text)) return &item;
  return nullptr;
}

void ComboxMenu::RemoveAll() {
  m_items.clear();
  m_hoverIndex = -1;
  UpdateScrollRange();
}

void ComboxMenu::UpdateScrollRange() {
  // Without a height there is no visible page to scroll by, so nothing is set; UICombox::DropDown
  // calls this again after Show.
  if (GetHeight() > 0 && m_scroll) m_scroll->SetRange(static_cast<int>(m_items.size()) * m_itemHeight, GetHeight());
}

RECT ComboxMenu::PlacePopup(int x, int y, int width) {
  const int height = m_visibleRows * m_itemHeight;
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (work.right - work.left < x + width) x -= width;
  // A list that would run too far down moves up by its own height: with a work area 1040 high, a
  // list 200 high at y 900 moves to 700.
  if (work.bottom - work.top < y + height) y -= height;
  return RECT{x, y, x + width, y + height};
}

void ComboxMenu::Show(int x, int y, int ax, int ay, int width, int ah) {
  const RECT r = PlacePopup(x, y, width);
  // The area starts at the anchor and is as high as the combo and the list together: an anchor at
  // y 100, a combo of 24 and a list of 200 reach down to 324.
  m_keepOpen = RECT{ax, ay, ax + width, ay + ah + (r.bottom - r.top)};
  // If the window does not open, no timer is started and the list is not marked as shown.
  if (!OpenPopupWindow(*this, r, m_activeBefore)) return;
  UIView::SetTimer(kKeepOpenTimerId, kKeepOpenMilliseconds);
  m_hoverIndex = -1;
  m_shown = true;
  m_selectedValue = -1;
}

void ComboxMenu::Close() {
  m_shown = false;
  HidePopupWindow(*this, m_activeBefore);
}

// A y above the list is no item: integer division would make it the first one.
int ComboxMenu::ItemAt(int y) const {
  if (y < 0) return -1;
  // Adding the scroll position turns a window coordinate into one within the whole list: y 30
  // scrolled by 50 with rows of 20 is index 4. Space below the last item gives -1.
  const int index = (y + ScrollPosition()) / m_itemHeight;
  return index < static_cast<int>(m_items.size()) ? index : -1;
}

void ComboxMenu::Destroy() {
  // Unbound first, so that nothing during the teardown can report a choice to the combo.
  m_select = {};
  m_items.clear();
  m_hoverIndex = -1;
  UIFrame::Destroy();
  m_scroll.Reset();
}

void ComboxMenu::OnPaint(UICanvas& canvas) {
  const int cw = GetWidth(), ch = GetHeight();
  canvas.FillRect(0xffffffff, 0, 0, cw, ch);
  canvas.Save();
  canvas.ClipRect(0, 0, cw, ch);
  // The first row starts above the window by the scrolled distance; the loop skips rows wholly
  // above the view and stops at the first one below it.
  int y = -ScrollPosition();
  for (size_t i = 0; i < m_items.size(); ++i, y += m_itemHeight) {
    if (y + m_itemHeight < 0) continue;
    if (y > ch) break;
    const bool hovered = static_cast<int>(i) == m_hoverIndex;
    if (hovered) canvas.FillRect(kHoverFill, 0, y, cw - kTrackWidth, m_itemHeight);
    canvas.DrawText(m_items[i].text, hovered ? 0xffffffff : 0xff000000, kTextVCenter, m_textX, y, cw - kTrackWidth,
                    m_itemHeight, m_font.get());
    // Filled after each row's text, because the text box begins at m_textX and can reach into the
    // track.
    if (m_scrollHover) canvas.FillRect(kTrackFill, cw - kTrackWidth, 0, kTrackWidth, ch);
  }
  canvas.Restore();
  // Drawn last so that the row fills do not cover the outline.
  canvas.DrawRect(1, kOutline, 0, 0, cw, ch);
}

bool ComboxMenu::IsOverScrollBar() const {
  if (!m_scroll) return false;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // Both the cursor and this rectangle are in screen coordinates, so no conversion is needed.
  const UIRect r = m_scroll->GetScreenRect();
  return cursor.x >= r.x && cursor.x < r.x + r.width && cursor.y >= r.y && cursor.y < r.y + r.height;
}

void ComboxMenu::OnMouseMove(int, int y) {
  m_scrollHover = IsOverScrollBar();
  m_hoverIndex = ItemAt(y);
  Invalidate();
}

void ComboxMenu::OnMouseLeave() {
  // While the cursor is over the scroll bar, the highlighted row is kept.
  if (!IsOverScrollBar()) m_hoverIndex = -1;
}

void ComboxMenu::OnMouseWheel(int, int, float steps) {
  if (m_scroll) m_scroll->WheelRows(steps, m_itemHeight);
}

// The owner's handler runs after the list has closed and may drop the combo, and with it the list.
void ComboxMenu::OnLButtonUp(int, int y) {
  const int index = ItemAt(y);
  // A click on empty space below the items leaves the list open.
  if (index < 0) return;
  // A copy, because the handler may lead to Destroy, which empties m_items.
  const ComboxItem chosen = m_items[static_cast<size_t>(index)];
  // Keeps the list alive until this method returns, even if the combo's reference goes meanwhile.
  UIRefPtr<UIView> hold(this);
  m_selectedValue = chosen.value;
  Close();
  if (m_select.IsBound()) m_select.InvokeIdText(chosen.value, chosen.text);
}

void ComboxMenu::OnKillFocus() { Close(); }

// Polls whether the list should stay open, and returns false only after closing it. A list that
// has the focus in the foreground window stays open wherever the cursor is. Otherwise the cursor
// must be within m_keepOpen, so the list closes at the first tick that finds it outside.
bool ComboxMenu::OnTimer(UINT_PTR id) {
  if (id != kKeepOpenTimerId) return true;
  if (::GetFocus() == m_hWnd && ::GetForegroundWindow() == m_hWnd) return true;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (Contains(m_keepOpen, cursor)) return true;
  Close();
  return false;
}
