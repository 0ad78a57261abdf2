/*
 * Builds the settings window on WM_CREATE, fills its four pages from a snapshot of the shared
 * options, and on a save collects the controls back into one record. Page buttons only scroll the
 * page list, so a page keeps its edits while another is in view. A save first checks the sound
 * choices, then replaces the options, invokes the save delegate and hides the window. m_list
 * doubles as the sign that the controls exist: loading, saving and page changes return early
 * without it.
 */
#include "settings/settings_dlg.h"

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/input.h>

#include <memory>

namespace {

constexpr unsigned kTitleBarColor = 0xFF353840;
constexpr unsigned kBodyColor = 0xFFEBF2F9;
constexpr unsigned kTitleColor = 0xFF74BBFE;
constexpr unsigned kSelectedColor = 0xFFFFFFFF;
constexpr unsigned kTextBlack = 0xFF000000;

// Entry n scrolls to n page heights, so this order must match the order in which UISysytemList
// adds its pages.
constexpr const wchar_t* kPageNames[SystemSetDlg::kPageCount] = {L"广播设置", L"客户端设置", L"弹窗设置", L"其它设置"};

// In the order the sounds are checked.
constexpr const wchar_t* kMissingSoundMessages[SystemSet_CastView::kComboCount] = {
    L"请选择常用广播前缀音音乐", L"请选择定时广播背景音乐", L"请选择文字语音前缀音乐", L"请选择语音类型"};

// The combo's placeholder text counts as no choice, like an empty text.
bool IsChosen(const std::wstring& text) { return !text.empty() && text != kNoChoiceText; }

}  // namespace

SystemSetDlg::SystemSetDlg(SharedMonitorOptions& options, HWND over) : m_options(options), m_over(over) {}

// The base class handles each message first, and the controls are added only once it has accepted
// WM_CREATE with 0.
LRESULT SystemSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  if (message == WM_CREATE && result == 0) OnCreateWindow();
  if (message == WM_KILLFOCUS) KeepFocus(reinterpret_cast<HWND>(wParam));
  return result;
}

void SystemSetDlg::OnCreateWindow() {
  m_cloud = LoadSkinImage(L"cloud.png");
  m_closeButton = Add<UIButton3>(
      1009, 0, 0, LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr));
  m_closeButton->SetAnchors(-1, 2, 8, -1, 16, 16);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &SystemSetDlg::OnCancel));
  for (int page = 0; page < kPageCount; ++page) {
    UIRefPtr<UIFlatButton> button = Add<UIFlatButton>(
        1100, kPageNames[page], 0, kTitleHeight + page * kPageButtonHeight, kPageButtonWidth, kPageButtonHeight);
    button->SetFillColor(kBodyColor);
    button->SetBorderColor(0);
    button->SetTextColors(kTextBlack, kTextBlack, kTextBlack);
    // The delegate is bound to the address of this element, so m_choices must not move or
    // reallocate while the buttons live.
    m_choices[page] = {this, page};
    button->SetClickDelegate(UIDelegate<>(&m_choices[page], &PageChoice::Choose));
    m_pageButtons[page] = button;
  }
  // Between the title and the bottom band 350 - 40 - 22 = 288 pixels remain, exactly two pages of
  // 144.
  m_list = Add<UISysytemList>(1199, kPageButtonWidth, kTitleHeight, kHeight - kBottomHeight - kTitleHeight);
  m_saveButton = Add<UIFlatButtonForCharge>(1106, L"保存", kWidth / 3, kHeight - 30, 72, 24);
  m_saveButton->SetClickDelegate(UIDelegate<>(this, &SystemSetDlg::OnSave));
  m_cancelButton = Add<UIFlatButtonForCharge>(1107, L"取消", kWidth / 3 + 80, kHeight - 30, 72, 24);
  m_cancelButton->SetClickDelegate(UIDelegate<>(this, &SystemSetDlg::OnCancel));
  Layout();
  // Comes last because LoadPages does nothing until m_list is set.
  LoadPages();
}

void SystemSetDlg::LoadPages() {
  if (!m_list) return;
  const MonitorOptions options = m_options.Snapshot();
  m_list->SetSounds(options.sounds);
  m_list->SetClientSet(options.needcastip, options.arrowtalk, options.callinterval);
  m_list->SetTips(options.evasiontip, options.calladmintip);
  m_list->SetVoice(options.volume, options.area, options.starttimecast);
}

// An index outside 0 to 3 changes nothing. The view holds two pages, so the last two share a
// scroll position: 144 * 3 = 432 is clamped to 288, the place of page 2, and only the marked
// button tells them apart.
void SystemSetDlg::ShowPage(int page) {
  if (!m_list || page < 0 || page >= kPageCount) return;
  m_selectedPage = page;
  for (int i = 0; i < kPageCount; ++i) {
    m_pageButtons[i]->SetFillColor(i == page ? kSelectedColor : kBodyColor);
    m_pageButtons[i]->SetBorderColor(i == page ? kSelectedColor : 0);
  }
  m_list->ScrollTo(kSettingsPageHeight * page);
}

bool SystemSetDlg::RefuseMissingSound(const CastSoundSet& sounds) {
  // Same order as kMissingSoundMessages, since the index picks the message. The first gap ends the
  // check, so the user is told of one at a time.
  const std::wstring* texts[] = {&sounds.nomalcastpre, &sounds.timecastbg, &sounds.txtcastpre, &sounds.voicetype};
  for (int i = 0; i < SystemSet_CastView::kComboCount; ++i) {
    if (IsChosen(*texts[i])) continue;
    // A box of this process that is already open keeps the call from showing a second one.
    ShowMessageBox(m_hWnd, L"提示", kMissingSoundMessages[i], nullptr);
    return true;
  }
  return false;
}

// Everything the pages show is saved: the options are one record written whole on this thread,
// the same thread that applies the voice service's settings replies.
void SystemSetDlg::OnSave() {
  if (!m_list) return;
  MonitorOptions options;
  options.sounds = m_list->GetSounds();
  // A refusal comes before anything is stored: the dialog stays open and the shared options are
  // untouched.
  if (RefuseMissingSound(options.sounds)) return;
  options.needcastip = m_list->m_seats->GetNeedCastIp();
  options.arrowtalk = m_list->m_seats->GetArrowTalk();
  options.callinterval = m_list->m_seats->GetCallInterval();
  options.evasiontip = m_list->m_alerts->GetEvasionTip();
  options.calladmintip = m_list->m_alerts->GetCallAdminTip();
  options.volume = m_list->m_rest->GetVolume();
  options.area = m_list->m_rest->GetArea();
  options.starttimecast = m_list->m_rest->GetStartTimeCast();
  // The whole record is replaced, so an option not copied above would be stored with its default.
  // This precedes m_save so that the delegate runs with the new values in place.
  m_options.Replace(options);
  if (m_save.IsBound()) m_save.Invoke();
  OnCancel();
}

void SystemSetDlg::OnCancel() {
  // The controls live on behind the hidden window and keep what was entered, saved or not.
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

// Only a focus taken by the window beneath is taken back: a message box or a combo's list keeps
// it, so two windows never pass the focus back and forth.
void SystemSetDlg::KeepFocus(HWND next) {
  // WM_KILLFOCUS can carry a null handle; the focus is then left where it went.
  if (!m_hWnd || !::IsWindowVisible(m_hWnd) || !next || !m_over) return;
  if (next != m_over && !::IsChild(m_over, next)) return;
  if (m_list && m_list->m_sounds->IsListOpen()) return;
  ::SetFocus(m_hWnd);
  ::SetForegroundWindow(m_hWnd);
}

void SystemSetDlg::OnPaint(UICanvas& canvas) {
  canvas.FillRect(kTitleBarColor, 0, 0, GetWidth(), kTitleHeight);
  canvas.FillRect(kBodyColor, 0, kTitleHeight, GetWidth(), GetHeight() - kTitleHeight);
  canvas.SetAntiAlias(true);
  if (m_cloud) canvas.DrawImageAt(2, 4, m_cloud);
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  canvas.DrawText(L"系统设置", kTitleColor, kTextVCenter | kTextEllipsis, 20, 1, GetWidth() - 37, 20, font.get());
}

// With m_list null, later loads, saves and page changes do nothing. The dialog owns m_cloud, and
// the null keeps OnPaint from drawing a deleted image.
void SystemSetDlg::Destroy() {
  m_closeButton = nullptr;
  for (UIRefPtr<UIFlatButton>& button : m_pageButtons) button = nullptr;
  m_list = nullptr;
  m_saveButton = nullptr;
  m_cancelButton = nullptr;
  delete m_cloud;
  m_cloud = nullptr;
  UIFrame::Destroy();
}
