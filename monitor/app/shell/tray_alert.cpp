/*
 * Shows a count in a small topmost popup that slides in from the bottom of the work area, one
 * popup for seat calls and one for fee evasion. SetUp must hand over the skin before Create
 * selects it and builds the window; after that ShowCountInAlert feeds the counts, and timers move
 * the window by changing m_offset. Drawing goes through a back buffer that Render fills and
 * Present or WM_PAINT copies out. The hidden, dismissed and dragged flags decide whether and where
 * the alert next appears.
 */
#include "shell/tray_alert.h"

#include "shell/console_messages.h"
#include "common/same_text.h"

#include <merix/log.h>
#include <merix/paths.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <win/icon.h>
#include <win/input.h>
#include <win/message_loop.h>
#include <win/paint.h>
#include <win/system.h>
#include <win/tooltips.h>

#include <algorithm>
#include <cwctype>

namespace {

constexpr wchar_t kProperty[] = L"ZeltaClassPtr";
// The skin's see-through colour: pixels of it are left out when the frame is drawn.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr wchar_t kLinkTip[] = L"点击查看详情";

RECT WorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

}  // namespace

TrayAlertWnd& CallTrayAlert() {
  static TrayAlertWnd alert(TrayAlertKind::Calls);
  return alert;
}

TrayAlertWnd& EvasionTrayAlert() {
  static TrayAlertWnd alert(TrayAlertKind::Evasion);
  return alert;
}

TrayAlertWnd::~TrayAlertWnd() { Destroy(); }

// The skin and the title icon stay the caller's: Destroy does not delete them, so they must
// outlive the alert's drawing. A changed item count lifts an earlier dismissal.
void TrayAlertWnd::SetUp(HBITMAP skin, HICON titleIcon, HWND owner, int itemCount) {
  m_skin = skin;
  m_titleIcon = titleIcon;
  m_owner = owner;
  if (itemCount != m_itemCount) m_dismissed = false;
  m_itemCount = itemCount;
}

// False also when the window exists already, though by then the level is back at 1 and a skin that
// came late has been selected.
bool TrayAlertWnd::Create() {
  m_level = 1;
  if (m_skin && !m_skinDc) {
    m_skinDc = CreateCompatibleDC(nullptr);
    // Fails when the bitmap is in another DC already: the frame and close box would not show.
    if (!SelectObject(m_skinDc, m_skin))
      AfxLogWrite(AfxGetProgramLog(), L"TrayAlertWnd::Create->the skin bitmap cannot be selected, it is in use.");
  }
  if (m_hwnd) return false;
  if (!m_trayIcon)
    m_trayIcon = static_cast<HICON>(LoadImageW(nullptr, AfxGetModulePath(L"skin\\trayico.ico").c_str(), IMAGE_ICON, 0,
                                               0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
  const wchar_t* className = m_kind == TrayAlertKind::Evasion ? L"Zelta_Tray" : L"Zelta2_Tray";
  WNDCLASSEXW known{};
  // A class outlives its window, so a Create after Destroy finds it registered and skips this.
  if (!GetClassInfoExW(nullptr, className, &known)) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = &TrayAlertWnd::WindowProc;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hIconSm = m_trayIcon;
    cls.lpszClassName = className;
    RegisterClassExW(&cls);
  }
  // The two titles differ only by a trailing space. Render reads the title back from the window
  // and draws it as the heading.
  const wchar_t* title = m_kind == TrayAlertKind::Evasion ? L"QelvoOrvessa" : L"QelvoOrvessa ";
  m_hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, className, title, WS_POPUP | WS_SYSMENU, 0, 0, kWidth,
                           kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!m_hwnd) return false;
  // From here WindowProc finds the object; the messages sent during creation got the default
  // handling.
  SetPropW(m_hwnd, kProperty, this);
  LayOut();
  // One more than the size, because the region leaves out its right and bottom edges. The window
  // owns the region from now on, so it is not deleted here.
  SetWindowRgn(m_hwnd, CreateRoundRectRgn(0, 0, kWidth + 1, kHeight + 1, 5, 5), FALSE);
  ShowWindow(m_hwnd, SW_HIDE);
  m_hidden = true;
  m_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                              0, m_hwnd, nullptr, nullptr, nullptr);
  if (m_tooltip) SetWindowPos(m_tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A whole sentence stands in the count's place until ShowCountInAlert puts a number there. Since
  // it differs from any number, the first count of a calls alert is not taken for unchanged in
  // SetText.
  if (m_kind == TrayAlertKind::Evasion) {
    m_items[2].text = L"当前有1人在逃费";
    Redraw();
  } else {
    UpdateText(L"当前有1人在呼叫网管");
  }
  m_items[4].text = L"立即查看详情";
  Redraw();
  return true;
}

// May run more than once, as each handle is cleared after use. The tooltip is owned by the alert's
// window and is destroyed with it.
void TrayAlertWnd::Destroy() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  m_tooltip = nullptr;
  m_backBuffer.reset();
  if (m_skinDc) DeleteDC(m_skinDc);
  m_skinDc = nullptr;
  if (m_trayIcon) DestroyIcon(m_trayIcon);
  m_trayIcon = nullptr;
}

// Item 0 is the close box, 1 the words before the count, 2 the count, 3 the words after it and 4
// the link; painting and hit testing go by these numbers. FitCountLine starts from these places at
// each drawing, so that its shifts do not add up.
void TrayAlertWnd::LayOut() {
  const int b = kWidth / 4;
  const bool evasion = m_kind == TrayAlertKind::Evasion;
  const RECT rects[5] = {
      {kWidth - 38, 0, kWidth, 21},
      {evasion ? b - 8 : b - 28, 50, (evasion ? b - 8 : b - 28) + 40, 68},
      {evasion ? b + 28 : b + 8, 50, (evasion ? b + 28 : b + 8) + 20, 68},
      {evasion ? b + 50 : b + 30, 50, (evasion ? b + 50 : b + 30) + (evasion ? 60 : 100), 68},
      {b + kWidth / 2 - 34, 82, b + kWidth / 2 - 34 + (kWidth - b), 100},
  };
  for (int i = 0; i < 5; ++i) m_items[i].rect = rects[i];
  m_items[1].text = L"当前有";
  m_items[3].text = evasion ? L"人在逃费." : L"人在呼叫网管.";
}

// The count gets the width it needs: the words after it move right, and the whole line moves left
// as far as it must to stay inside the alert.
void TrayAlertWnd::FitCountLine(UICanvas& canvas, const Gdiplus::Font* font) {
  LayOut();
  RECT& prefix = m_items[1].rect;
  RECT& count = m_items[2].rect;
  RECT& suffix = m_items[3].rect;
  const int countWidth = canvas.MeasureText(font, m_items[2].text).Width + 2;
  // A count measured at 27 pixels needs 29 and has 20, so it grows by 9 and the words after it
  // move right by 9. A narrower count changes nothing.
  const int extra = std::max(0, countWidth - static_cast<int>(count.right - count.left));
  count.right += extra;
  OffsetRect(&suffix, extra, 0);
  const int suffixEnd = suffix.left + canvas.MeasureText(font, m_items[3].text).Width + 2;
  constexpr int kMargin = 4;
  const int shift = std::min(std::max(0, suffixEnd - (kWidth - kMargin)), static_cast<int>(prefix.left) - kMargin);
  if (shift <= 0) return;
  for (RECT* r : {&prefix, &count, &suffix}) OffsetRect(r, -shift, 0);
  suffix.right = std::min<LONG>(suffix.right, kWidth);
}

// A calls alert ignores an unchanged text, while an evasion alert slides in again at every call.
// Nothing is drawn here: each timer tick of the slide redraws.
void TrayAlertWnd::SetText(const std::wstring& text) {
  if (m_kind == TrayAlertKind::Calls && SameTextIgnoringCase(text, m_items[2].text)) return;
  m_items[2].text = text;
  StartSlideIn();
}

// Changes the number where the alert stands, without a slide.
void TrayAlertWnd::UpdateText(const std::wstring& text) {
  if (SameTextIgnoringCase(text, m_items[2].text)) return;
  m_items[2].text = text;
  Redraw();
  if (m_hwnd) UpdateWindow(m_hwnd);
}

void TrayAlertWnd::StartSlideIn() {
  if (!m_hwnd) return;
  m_pointerSeen = false;
  // Only one motion may run, or two timers would pull m_offset in opposite directions.
  for (UINT_PTR id : {kSlideOutTimer, kSlideInTimer, kSlideOutDelayTimer}) KillTimer(m_hwnd, id);
  // An alert on screen goes on from its present height instead of jumping back to the bottom.
  if (m_hidden) m_offset = 0;
  SetTimer(m_hwnd, kSlideInTimer, 20, nullptr);
}

// Does not hide the window itself; callers run HideNow first. The timers must stop, since a
// slide-in still running would show the window again. The dismissal lasts until ShowCountInAlert
// sees another count or SetUp another item count.
void TrayAlertWnd::Dismiss() {
  m_pointerSeen = false;
  m_dismissed = true;
  if (m_hwnd)
    for (UINT_PTR id : {kSlideOutTimer, kSlideInTimer, kSlideOutDelayTimer}) KillTimer(m_hwnd, id);
  m_level = 1;
}

void TrayAlertWnd::HideNow() {
  if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
  m_hidden = true;
  m_dragged = false;  // the next slide starts at the corner again
  m_level = 1;
}

// Renders even while hidden, so that the window has its current contents when it appears.
void TrayAlertWnd::Redraw() {
  Render();
  if (m_hwnd && IsWindowVisible(m_hwnd)) Present();
}

void TrayAlertWnd::Render() {
  // Without a skin there is no back buffer, and nothing is drawn.
  if (!m_skinDc) return;
  if (!m_backBuffer) m_backBuffer = std::make_unique<UICanvas>(kWidth, kHeight);
  UICanvas& canvas = *m_backBuffer;
  HDC dc = canvas.GetDC();
  canvas.FillRect(0xfff0f0f0, 0, 0, kWidth, kHeight);
  // The skin's 135 x 100 frame, cut into three columns (35 | stretched | 90) and three rows
  // (25 | stretched | 70); the corners keep their size.
  const int srcX[] = {0, 35, 45}, srcW[] = {35, 10, 90};
  // The stretched pieces are the strips left between the corners, 10 wide and 5 high. The target
  // columns, 35, kWidth - 125 and 90, add up to kWidth, and the rows likewise to kHeight.
  const int srcY[] = {0, 25, 30}, srcH[] = {25, 5, 70};
  const int dstX[] = {0, 35, kWidth - 90}, dstW[] = {35, kWidth - 125, 90};
  const int dstY[] = {0, 25, kHeight - 70}, dstH[] = {25, kHeight - 95, 70};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      TransparentBlt(dc, dstX[column], dstY[row], dstW[column], dstH[row], m_skinDc, srcX[column], srcY[row],
                     srcW[column], srcH[row], kMagenta);
  HICON icon = m_titleIcon ? m_titleIcon : m_trayIcon;
  if (icon) DrawIconEx(dc, 6, 5, icon, 16, 16, 0, nullptr, DI_NORMAL);
  wchar_t title[64] = {};
  if (m_hwnd) GetWindowTextW(m_hwnd, title, 64);
  Gdiplus::Font* titleFont = CreateUIFont(12, true);
  if (title[0])
    canvas.DrawText(title, 0xff000000, kTextVCenter | kTextEllipsis, icon ? 31 : 6, 5, kWidth - 5 - (icon ? 31 : 6), 16,
                    titleFont);
  delete titleFont;
  // Below the frame, at y 100, the skin holds two close boxes side by side: the plain one at x 0
  // and the one under the pointer at x 38.
  BitBlt(dc, m_items[0].rect.left, 0, 38, 21, m_skinDc, m_hover == 0 ? 38 : 0, 100, SRCCOPY);
  Gdiplus::Font* font = CreateUIFont(12, false);
  // Must come before the texts are drawn, as it moves their rectangles; ItemAt then tests the same
  // places.
  FitCountLine(canvas, font);
  const unsigned colors[5] = {0, 0xff003e50, 0xffff0000, 0xff003e50, 0xff0018b7};
  for (int i = 1; i < 5; ++i) {
    const RECT& r = m_items[i].rect;
    const int flags = i == 2 ? (kTextCenter | kTextEllipsis) : kTextEllipsis;
    canvas.DrawText(m_items[i].text, colors[i], flags, r.left, r.top, r.right - r.left, r.bottom - r.top, font);
  }
  delete font;
}

void TrayAlertWnd::Present() {
  if (!m_backBuffer) return;
  HDC dc = GetDC(m_hwnd);
  BitBlt(dc, 0, 0, kWidth, kHeight, m_backBuffer->GetDC(), 0, 0, SRCCOPY);
  ReleaseDC(m_hwnd, dc);
}

// Where rectangles overlap, the lower number wins; -1 means no item, as it does in m_hover.
int TrayAlertWnd::ItemAt(int x, int y) const {
  for (int i = 0; i < 5; ++i) {
    const RECT& r = m_items[i].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

// m_offset is how far the window's top stands above the base line h, so each step changes the
// offset and places the top at h - m_offset.
void TrayAlertWnd::OnTimer(UINT_PTR id) {
  const RECT area = WorkArea();
  int x = area.right - kWidth;
  int h = area.bottom;
  RECT now{};
  if (m_dragged && GetWindowRect(m_hwnd, &now)) {
    // Moved by the user: it slides where it was put, as if the work area ended there.
    x = now.left;
    // Works the base line back from where the window is: with the top at 300 and an offset of 150
    // it is 450, so the next step starts from there without a jump.
    h = now.top + m_offset;
  }
  if (id == kSlideInTimer) {
    // Level 2 climbs past two heights and so clears an alert at level 1. Were the height 100, it
    // would stop at 205: 200 is not yet above the limit.
    if (m_offset > m_level * kHeight) {
      KillTimer(m_hwnd, kSlideInTimer);
    } else {
      m_offset += 5;
      MoveWindow(m_hwnd, x, h - m_offset, kWidth, kHeight, TRUE);
      // Shown only after the move, so it does not flash up at its old place.
      if (m_hidden) {
        ShowWindow(m_hwnd, SW_SHOW);
        m_hidden = false;
      }
    }
  } else if (id == kSlideOutDelayTimer) {
    KillTimer(m_hwnd, kSlideOutDelayTimer);
    SetTimer(m_hwnd, kSlideOutTimer, 20, nullptr);
  } else if (id == kSlideOutTimer) {
    // The offset runs down to -1 with the height held at 0, and the tick after that hides the
    // window.
    if (m_offset < 0) {
      KillTimer(m_hwnd, kSlideOutTimer);
      HideNow();
    } else {
      --m_offset;
      MoveWindow(m_hwnd, x, h - m_offset, kWidth, std::max(m_offset, 0), TRUE);
    }
  }
  Redraw();
}

void TrayAlertWnd::OnMouseMove(int x, int y) {
  if (!m_tracking) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, m_hwnd, 1};
    // Leave tracking ends with each WM_MOUSELEAVE, which clears m_tracking so that the next move
    // asks for it again.
    m_tracking = TrackMouseEvent(&track);
  }
  const int hover = ItemAt(x, y);
  if (hover != m_hover) {
    m_hover = hover;
    Redraw();
    SetCursor(LoadCursorW(nullptr, hover == 0 || hover == 4 ? IDC_HAND : IDC_ARROW));
  }
  if (hover == 4) ShowLinkTip();
  // Lets a later loss of focus send the alert away. The pointer also cancels a slide-out that
  // still waits, but not one already running.
  m_pointerSeen = true;
  KillTimer(m_hwnd, kSlideOutDelayTimer);
}

// One tool (id 1) over the link's row, given again at every move over the link: adding it
// again replaces it.
void TrayAlertWnd::ShowLinkTip() {
  if (!m_tooltip) return;
  if (m_items[4].text.empty()) {
    SendMessageW(m_tooltip, TTM_ACTIVATE, FALSE, 0);
    return;
  }
  SendMessageW(m_tooltip, TTM_ACTIVATE, TRUE, 0);
  TOOLINFOW tool{sizeof tool, 0, m_hwnd, 1, RECT{36, 80, kWidth, kHeight}, nullptr, const_cast<wchar_t*>(kLinkTip), 0};
  SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(m_tooltip, TTM_SETTIPTEXTCOLOR, RGB(148, 191, 224), 0);
  SendMessageW(m_tooltip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 300);
}

void TrayAlertWnd::OnLButtonDown(int x, int y) {
  const int item = ItemAt(x, y);
  if (item == 0) {
    HideNow();
    Dismiss();
  } else if (item == 4) {
    // Posted, so the owner acts after this click is done. Unlike the close box, the link does not
    // dismiss: an evasion alert slides in again at the next unchanged count, a calls alert only
    // when the number changes.
    PostMessageW(m_owner, m_kind == TrayAlertKind::Evasion ? WM_SHOW_EVASION : WM_SHOW_CALLS, 0, 0);
    SetTimer(m_hwnd, kSlideOutDelayTimer, 500, nullptr);
  }
}

// The tooltip sees the pointer after the alert handled it, so a move that gave it its tool counts.
LRESULT TrayAlertWnd::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = HandleOwn(msg, wParam, lParam);
  if (m_tooltip && ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE)) {
    MSG relayed{m_hwnd, msg, wParam, lParam, 0, {}};
    SendMessageW(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  return result;
}

LRESULT TrayAlertWnd::HandleOwn(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hwnd, &ps);
      // Redraw keeps the buffer current, so it is filled here only when there is none yet.
      if (!m_backBuffer) Render();
      if (m_backBuffer) BitBlt(dc, 0, 0, kWidth, kHeight, m_backBuffer->GetDC(), 0, 0, SRCCOPY);
      EndPaint(m_hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased: the buffer covers the whole window, and erasing first
      // would flicker.
      return 1;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      m_tracking = false;
      if (m_hover != -1) {
        m_hover = -1;
        Redraw();
      }
      return 0;
    case WM_KILLFOCUS:
      // An alert the pointer has not visited since its slide began stays when it loses focus.
      if (m_pointerSeen) SetTimer(m_hwnd, kSlideOutDelayTimer, 3000, nullptr);
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_NCHITTEST: {
      // Off its close box and its link the alert is a handle: a press there drags it out of the way.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(m_hwnd, &at);
      const int item = ItemAt(at.x, at.y);
      // Calling the rest a caption makes the system do the dragging. Mouse messages there arrive
      // as the non-client kind, so the ordinary ones reach only the close box and the link.
      return item == 0 || item == 4 ? HTCLIENT : HTCAPTION;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTCAPTION)) {
        KillTimer(m_hwnd, kSlideInTimer);  // it stays where it is put
        m_dragged = true;
      }
      // Goes on to the default procedure, which carries out the drag.
      break;
    case WM_NCMOUSEMOVE:
      // The pointer on the handle holds the alert in as it does over the texts.
      m_pointerSeen = true;
      KillTimer(m_hwnd, kSlideOutDelayTimer);
      if (m_hover != -1) {
        m_hover = -1;
        Redraw();
      }
      break;
    case WM_CLOSE:
      // Alt+F4 on the alert closes the alert, never the console: the same as its close box.
      HideNow();
      Dismiss();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

LRESULT TrayAlertWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TrayAlertWnd*>(GetPropW(hwnd, kProperty));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

// Chooses between a slide and a quiet change of number. When the count goes from 2 to 3, the
// dismissal is lifted, 3 is remembered and the alert slides in; if the user closes it and the
// count stays 3, it remains closed.
void ShowCountInAlert(TrayAlertWnd& alert, const TrayAlertWnd& other, int count, HWND mainWindow) {
  // An alert on screen stays where it stands: moved up to the other's place it would cover it. One
  // that comes in stands above the other while that one holds the corner, else in the corner.
  if (alert.IsHidden()) alert.SetLevel(!other.IsHidden() && other.Level() == 1 ? 2 : 1);
  const std::wstring text = std::to_wstring(count);
  // A minimised main window still counts as shown; a hidden one holds back the slide.
  const bool shown = mainWindow && (IsWindowVisible(mainWindow) || IsIconic(mainWindow));
  if (count > 0 && shown) {
    if (count != alert.LastCount()) {
      alert.ClearDismissed();
      alert.SetLastCount(count);
      alert.SetText(text);
    } else if (!alert.IsDismissed()) {
      alert.SetText(text);
    }
  } else if (count != alert.LastCount()) {
    // At zero, or with the main window hidden, the count is only remembered. An alert already on
    // screen stays and takes the new number below.
    alert.ClearDismissed();
    alert.SetLastCount(count);
  }
  // Finds nothing to change after a SetText; it serves the paths that did not slide.
  alert.UpdateText(text);
}
