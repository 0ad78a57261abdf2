// The pop-ups' shared behaviour: measuring, hit testing, painting, showing and closing.
#include <gdiplus/font.h>
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/menu.h>
#include <win/system.h>

#include <algorithm>

namespace {

constexpr int kSeparatorHeight = 3;
constexpr int kMinTextWidth = 90;
constexpr unsigned kMenuOutline = 0xff2a89cc, kSeparatorLine = 0xffd3d3d3, kMenuHoverFill = 0xff2a89e0;
constexpr DWORD kPopupExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

}  // namespace

// Only a window holds the pop-up by itself (taken when it is made, given back when it goes), so
// one that was never shown goes with its owner's last reference.
UIMenu::UIMenu() : m_font(CreateUIFont(12, false)) { SetRefCount(0); }

UIMenu::~UIMenu() { FreeItems(); }

void UIMenu::AddItem(const std::wstring& text, int id) { m_items.push_back({text, id, false, nullptr}); }

void UIMenu::FreeItems() { m_items.clear(); }

void UIMenu::Destroy() {
  FreeItems();
  m_hoverIndex = -1;
  UIFrame::Destroy();
}

// Sizes the pop-up from its items, then moves it to the other side of the point where it would not
// fit. With a work area 1920 wide, a menu 200 wide asked for at x 1800 opens at 1600.
RECT UIMenu::PlacePopup(int x, int y) {
  UICanvas scratch(1, 1);
  int width = m_textIndent + kMinTextWidth, height = 0;
  for (const UIMenuItem& item : m_items) {
    if (item.separator) {
      height += kSeparatorHeight;
      continue;
    }
    height += m_itemHeight;
    const int textWidth = scratch.MeasureText(m_font.get(), item.text).Width;
    // With an indent of 35, a text 80 wide gives 35 + 110 = 145, while one 40 wide falls back to
    // the minimum, 35 + 90 = 125.
    width = std::max(width, m_textIndent + std::max(textWidth + 30, kMinTextWidth));
  }
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (work.right - work.left < x + width) x -= width;
  if (work.bottom - work.top < y + height) y -= height;
  return RECT{x, y, x + width, y + height};
}

// Walks down the items with the same heights as PlacePopup and OnPaint; if these differ, clicks
// reach the wrong item. Separators and points below the last item give -1.
int UIMenu::ItemAt(int y) const {
  int top = 0;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].separator) {
      top += kSeparatorHeight;
      continue;
    }
    if (top < y && y < top + m_itemHeight) return static_cast<int>(i);
    top += m_itemHeight;
  }
  return -1;
}

// UIPopMenu runs this first and then paints its icon column over it.
void UIMenu::PaintBackground(UICanvas& canvas, const Look& look) {
  canvas.FillRoundRect(look.background, look.corner, 0, 0, GetWidth(), GetHeight());
}

void UIMenu::OnPaint(UICanvas& canvas) {
  const Look look = GetLook();
  canvas.SetAntiAlias(true);
  PaintBackground(canvas, look);
  canvas.Save();
  // Keeps the square hover fill and the icons inside the rounded corners. The clip is lifted
  // before the outline is drawn, so it does not cut the border.
  canvas.ClipRoundRect(look.corner, 0, 0, GetWidth(), GetHeight());
  int top = 0;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const UIMenuItem& item = m_items[i];
    if (item.separator) {
      canvas.DrawLine(1, kSeparatorLine, look.separatorStart, top + 2, GetWidth(), top + 2);
      top += kSeparatorHeight;
      continue;
    }
    const bool hovered = look.hover && static_cast<int>(i) == m_hoverIndex;
    if (hovered) canvas.FillRect(kMenuHoverFill, 0, top, GetWidth(), m_itemHeight);
    if (item.icon) canvas.DrawImageCentered(item.icon, 0, top, 30, m_itemHeight);
    canvas.DrawText(item.text, hovered ? 0xffffffff : 0xff000000, kTextVCenter, m_textIndent, top, GetWidth(),
                    m_itemHeight, m_font.get());
    top += m_itemHeight;
  }
  canvas.Restore();
  canvas.DrawRoundRect(1, kMenuOutline, look.corner, 0, 0, GetWidth(), GetHeight());
}

void UIMenu::OnMouseMove(int x, int y) {
  const int hover = ItemAt(y);
  if (hover == m_hoverIndex) return;
  m_hoverIndex = hover;
  Invalidate();
}

void UIMenu::OnMouseLeave() {
  m_hoverIndex = -1;
  Invalidate();
}

void UIMenu::OnLButtonUp(int x, int y) {
  const int index = ItemAt(y);
  // A release on a separator leaves the menu open.
  if (index < 0) return;
  // Stored before closing, because ClosePopup ends the loop in TrackPopup, which then returns this
  // id.
  m_chosenId = m_items[index].id;
  ClosePopup();
}

// While the menu keeps both the keyboard focus and the foreground it stays.
bool UIMenu::OnTimer(UINT_PTR id) {
  if (id != kPopupTimerId) return true;
  if (::GetFocus() == m_hWnd && ::GetForegroundWindow() == m_hWnd) return true;
  ClosePopup();
  return false;
}

// Esc on the menu, which holds the keys while it is open, closes it without a choice.
LRESULT UIMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  if (message == WM_KILLFOCUS || (message == WM_KEYDOWN && wParam == VK_ESCAPE)) ClosePopup();
  return result;
}

// Creates the window on first use and reuses it afterwards. False means the window could not be
// made, and nothing is shown.
bool OpenPopupWindow(UIFrame& popup, const RECT& r, HWND& activeBefore, bool takesKeys) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (!popup.m_hWnd) {
    // The count may still be zero, as after UIMenu's constructor, so the window's reference is
    // taken before creation and given back if that fails.
    popup.Retain();
    const DWORD exStyle = takesKeys ? kPopupExStyle : kPopupExStyle | WS_EX_NOACTIVATE;
    if (!popup.Create(r.left, r.top, width, height, L"", WS_POPUP, exStyle)) {
      popup.Release();
      return false;
    }
  }
  ::MoveWindow(popup.m_hWnd, r.left, r.top, width, height, TRUE);
  // Without keys the pop-up appears without taking the activation, so activeBefore is left as it
  // was.
  if (!takesKeys) {
    ::ShowWindow(popup.m_hWnd, SW_SHOWNOACTIVATE);
    return true;
  }
  // Opening again while the pop-up itself is active keeps the window remembered earlier; otherwise
  // closing would try to hand the activation to the pop-up.
  if (const HWND active = ::GetActiveWindow(); active != popup.m_hWnd) activeBefore = active;
  ::ShowWindow(popup.m_hWnd, SW_SHOW);
  ::SetFocus(popup.m_hWnd);
  ::SetForegroundWindow(popup.m_hWnd);
  return true;
}

// Only while the pop-up still holds the activation: a click on another window that closed it
// gave that window the activation.
void HidePopupWindow(UIFrame& popup, HWND activeBefore) {
  if (!popup.m_hWnd || !::IsWindowVisible(popup.m_hWnd)) return;
  // Read before hiding, because hiding an active window moves the activation.
  const bool active = ::GetActiveWindow() == popup.m_hWnd;
  ::ShowWindow(popup.m_hWnd, SW_HIDE);
  if (active && ::IsWindow(activeBefore) && ::IsWindowVisible(activeBefore) && ::IsWindowEnabled(activeBefore))
    ::SetForegroundWindow(activeBefore);
}

void UIMenu::ShowPopup(int x, int y, UINT timerMilliseconds) {
  // When opening fails m_shown is not set, so TrackPopup on a closed menu does not enter its loop.
  if (!OpenPopupWindow(*this, PlacePopup(x, y), m_activeBefore, TakesKeys())) return;
  SetTimer(this, kPopupTimerId, timerMilliseconds);
  m_shown = true;
  m_chosenId = -1;
}

void UIMenu::ClosePopup() {
  // Cleared even when the window is already hidden, since TrackPopup waits on this flag and not on
  // the window.
  m_shown = false;
  HidePopupWindow(*this, m_activeBefore);
}

// Runs its own message loop until the menu closes, then returns the id of the chosen item, or -1
// if it closed without a choice.
int UIMenu::TrackPopup(UIMenu* menu, int x, int y) {
  // Handlers run by the loop may drop other references, yet m_chosenId is still read after it.
  UIRefPtr<UIMenu> hold(menu);
  menu->ShowPopup(x, y, 100);
  MSG msg;
  while (menu->IsShown()) {
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      // The quit belongs to the outer loop as well.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return menu->m_chosenId;
}
