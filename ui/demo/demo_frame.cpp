/*
 * Lays out the demo window and switches between its seat cards and the page of controls. The
 * constructor builds the title bar, side list, cards, notice panel and status bar, but not the
 * controls page. That page is made by Controls(), reached either from a click in the side list or
 * from a message that Redraw posts once the window is visible. Whichever comes first makes it, and
 * the other finds it there.
 */
#include "demo_frame.h"

#include <ui/canvas.h>
#include <ui/skin.h>

#include <algorithm>
#include <string>

#include "demo_views.h"

namespace demo {
namespace {

// The title height and side width must equal kPageY and kPageX in controls_page.h, which place the
// controls page beside the side list and below the title bar.
constexpr int kTitleHeight = 36, kSideWidth = 180, kPanelWidth = 300, kStatusHeight = 28;
constexpr int kCardWidth = 140, kCardHeight = 96, kGap = 12;

const wchar_t* const kSideItems[] = {L"机器管理", L"呼叫服务", L"语音广播", L"定时广播", L"逃单提醒", L"系统设置"};

const wchar_t kNotice[] =
    L"欢迎使用网吧助手。本窗口由我们自己的界面工具包绘制：标题栏、阴影、图片按钮和自动换行的中文文字。"
    L"拖动标题栏可以移动窗口，拖动边框可以改变大小，窗口不会小于最小尺寸。\n"
    L"座位卡片显示每台机器的状态，绿色表示在线，灰色表示离线。";

// Counts the view itself and then its descendants: a seat card with its three children gives 4.
int Count(const UIView* view) {
  int n = 1;
  for (const UIRefPtr<UIView>& child : view->GetChildren()) n += Count(child.get());
  return n;
}

void AddSideList(DemoFrame* parent) {
  UIRefPtr<Text> side(parent->Add<Text>(0, L"", 14));
  side->m_fill = 0xfff6f9fc;
  side->SetAnchors(0, kTitleHeight, -1, kStatusHeight, kSideWidth, -1);
  // Entries stand 40 apart from y = 12, so the sixth is at 212 in the list and at 248 in the
  // frame. kControlsEntry in the header repeats this place and must follow any change.
  int y = 12;
  for (int index = 0; index < static_cast<int>(std::size(kSideItems)); ++index) {
    // The index becomes the entry's id, which a click hands to OnSideEntry.
    UIRefPtr<SideEntry> entry(
        side->Add<SideEntry>(index, kSideItems[index], UIDelegate<int>(parent, &DemoFrame::OnSideEntry)));
    entry->m_flags = kTextVCenter;
    entry->SetRect(24, y, kSideWidth - 36, 32);
    y += 40;
  }
  UIRefPtr<UIButton3> call(
      side->Add<UIButton3>(0, 24, y + 8,
                           LoadSkinImageStates(L"broadcast/play-broadcast-n.png", L"broadcast/play-broadcast-m.png",
                                               L"broadcast/play-broadcast-p.png", nullptr)));
  call->SetHandCursor(true);
}

void AddCards(UIView* parent, int width, int height) {
  const int left = kSideWidth + kGap, top = kTitleHeight + kGap;
  // Each card is counted with one gap. A frame of 1000 by 700 gives 508 / 152 = 3 columns and 624
  // / 108 = 5 rows, so 15 cards; a small frame still gets one. The grid is not computed again when
  // the window is resized.
  const int columns = std::max(1, (width - kSideWidth - kPanelWidth - kGap) / (kCardWidth + kGap));
  const int rows = std::max(1, (height - kTitleHeight - kStatusHeight - kGap) / (kCardHeight + kGap));
  int id = 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c, ++id) {
      const bool online = id % 3 != 0;
      UIRefPtr<SeatCard> card(parent->Add<SeatCard>(
          id, L"座位 " + std::to_wstring(id), online ? L"在线 2小时15分\n余额 12.50 元" : L"离线，等待开机", online));
      card->SetRect(left + c * (kCardWidth + kGap), top + r * (kCardHeight + kGap), kCardWidth, kCardHeight);
    }
}

void AddPanel(UIView* parent) {
  UIRefPtr<Text> panel(parent->Add<Text>(0, L"", 14));
  panel->m_fill = 0xffffffff;
  // A right anchor keeps the view's width: give it the width first.
  panel->SetRect(0, 0, kPanelWidth - kGap, 0);
  panel->SetAnchors(-1, kTitleHeight + kGap, kGap, kStatusHeight + kGap, -1, -1);
  UIRefPtr<Text> heading(panel->Add<Text>(0, L"公告", 16, true));
  heading->m_color = kAccentColor;
  heading->SetRect(16, 12, kPanelWidth - 44, 24);
  UIRefPtr<Text> body(panel->Add<Text>(0, kNotice, 14));
  body->m_wrap = true;
  // The bottom inset of 60 keeps the text clear of the button, which sits 16 above the panel's
  // lower edge.
  body->SetAnchors(16, 44, 16, 60, -1, -1);
  UIRefPtr<UIButton3> ok(panel->Add<UIButton3>(
      0, 0, 0, LoadSkinImageStates(L"btn26px_n.png", L"btn26px_h.png", L"btn26px_h.png", nullptr)));
  ok->SetText(L"知道了");
  ok->SetHandCursor(true);
  ok->SetAnchors(-1, -1, 16, 16, -1, -1);
}

void AddStatusBar(UIView* parent) {
  UIRefPtr<Text> status(parent->Add<Text>(0, L"  已连接服务器 192.168.1.10    在线 42 台    呼叫 3 条", 12));
  status->m_fill = 0xffdfe5ec;
  status->m_flags = kTextVCenter;
  status->SetRect(0, 0, 0, kStatusHeight);
  status->SetAnchors(0, -1, 0, 0, -1, -1);
}

}  // namespace

DemoFrame::DemoFrame(int width, int height, EventLog log) : m_log(std::move(log)) {
  SetRect(0, 0, width, height);
  SetResizable(true);
  SetMinSize(720, 480);
  UIRefPtr<TitleBar> title(Add<TitleBar>(L"网吧助手 — 界面演示"));
  title->SetAnchors(0, 0, 0, -1, -1, kTitleHeight);
  AddSideList(this);
  AddCards(this, width, height);
  AddPanel(this);
  AddStatusBar(this);
}

ControlsPage& DemoFrame::Controls() {
  if (!m_controls) {
    m_controls = Add<ControlsPage>(0, m_log);
    m_controls->SetAnchors(kPageX, kPageY, 0, kStatusHeight, -1, -1);
    // Made hidden, so that making it in the background does not cover the cards; OnSideEntry shows
    // it.
    m_controls->SetVisible(false);
  }
  return *m_controls;
}

void DemoFrame::Destroy() {
  m_controls.Reset();
  UIFrame::Destroy();
}

// Lines 2 to 6 open the page on the panel closest to their subject.
void DemoFrame::OnSideEntry(int index) {
  if (index != 0) {
    Controls().SetVisible(true);
    // Index 1 opens the conversation, 2 and 3 the broadcast texts, 4 and 5 the inputs.
    Controls().ShowPanel(index == 1 ? 1 : index <= 3 ? 2 : 5);
  } else if (m_controls) {
    // Going back to the cards only hides the page, so what was typed there is kept, and a page not
    // yet made is not made for this.
    m_controls->SetVisible(false);
  }
  if (m_log) m_log(L"page " + std::to_wstring(index));
}

void DemoFrame::Redraw() {
  UIFrame::Redraw();
  // Posted instead of made here, so this Redraw returns first. The flag records only a successful
  // post: if posting fails, the next Redraw tries again.
  if (!m_controls && !m_controlsPosted && ::IsWindowVisible(m_hWnd))
    m_controlsPosted = ::PostMessageW(m_hWnd, WM_DEMO_MAKE_CONTROLS, 0, 0) != FALSE;
}

LRESULT DemoFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DEMO_MAKE_CONTROLS) return UIFrame::WindowProc(message, wParam, lParam);
  // Does nothing new if a click in the side list has already made the page.
  Controls();
  return 0;
}

void DemoFrame::OnPaint(UICanvas& canvas) { canvas.FillRect(kSurfaceColor, 0, 0, GetWidth(), GetHeight()); }

void DemoFrame::OnPostPaint(UICanvas& canvas) { canvas.DrawRect(1, 0xff5a6270, 0, 0, GetWidth(), GetHeight()); }

int DemoFrame::CountViews() const { return Count(this); }

}  // namespace demo
