/*
 * Stacks the four pages in one column and moves the page views themselves to show the part the
 * scroll bar selects. ScrollTo, a change of range and each paint all run PlacePages, which derives
 * the pages' places from the scroll position and the entry heights alone.
 */
#include "settings/settings_page_list.h"

#include <ui/canvas.h>

#include <algorithm>

namespace {

constexpr unsigned kThumbColor = 0xFF4791D2;
constexpr unsigned kLineColor = 0xFFA5CDEC;
constexpr int kLineInset = 22;

}  // namespace

UISysytemList::UISysytemList(const UIRefPtr<UIView>& parent, int id, int x, int y, int height)
    : UIView(parent, id, x, y, kWidth, height) {
  SetClip(true);
  m_scroll = Add<UIVScroll>(0, height / 2);
  m_scroll->SetAnchors(kWidth - 10, 0, -1, 0, 8, -1);
  m_scroll->SetThumbColor(kThumbColor);
  m_scroll->Layout();
  // The order of these additions is the page index that the dialog's buttons use.
  m_sounds = Add<SystemSet_CastView>(1116);
  AddEntry(m_sounds.get());
  m_seats = Add<SystemSet_ClientSetView>(1126);
  AddEntry(m_seats.get());
  m_alerts = Add<SystemSet_TipSetView>(1136);
  AddEntry(m_alerts.get());
  m_rest = Add<SystemSet_VoiceSetView>(1146);
  AddEntry(m_rest.get());
}

void UISysytemList::AddEntry(UIView* page) {
  m_entries.push_back({kSettingsPageHeight, page});
  UpdateScrollRange();
}

int UISysytemList::ContentHeight() const {
  int content = 0;
  for (const Entry& entry : m_entries) content += entry.height;
  return content;
}

void UISysytemList::UpdateScrollRange() {
  m_scroll->SetRange(ContentHeight(), GetHeight());  // clamps the position
  PlacePages([](int) {});
}

void UISysytemList::ScrollTo(int offset) {
  // With 576 pixels of pages in a view of 288, an offset of 432 becomes 288. The inner max keeps
  // the upper bound from going below 0, which std::clamp does not allow.
  m_scroll->SetPosition(std::clamp(offset, 0, std::max(0, ContentHeight() - GetHeight())));
  PlacePages([](int) {});
  Invalidate();
}

template <class Draw>
void UISysytemList::PlacePages(Draw&& line) {
  // Integer division snaps to a page: position 200 gives 200 / 144 = 1, so the tops are -144, 0,
  // 144 and 288, and a view of 288 shows the two middle pages. This relies on entries being
  // kSettingsPageHeight high.
  int top = -kSettingsPageHeight * (m_scroll->GetPosition() / kSettingsPageHeight);
  for (const Entry& entry : m_entries) {
    const bool shown = top + entry.height > 0 && top < GetHeight();
    if (shown) {
      entry.page->SetRect(0, top, kSettingsPageWidth, entry.height);
      line(top);
    }
    entry.page->SetVisible(shown);
    top += entry.height;
  }
}

// The scroll bar moves the position without telling the list: the pages follow at each paint.
void UISysytemList::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xFFFFFFFF, 0, 0, GetWidth(), GetHeight());
  PlacePages([&](int top) { canvas.DrawLine(1, kLineColor, kLineInset, top, GetWidth() - kLineInset, top); });
}

void UISysytemList::Destroy() {
  // The entries are bare pointers, so they go before the base class tears down the pages.
  m_entries.clear();
  UIView::Destroy();
  m_scroll = nullptr;
  m_sounds = nullptr;
  m_seats = nullptr;
  m_alerts = nullptr;
  m_rest = nullptr;
}
