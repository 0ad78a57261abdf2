/*
 * Builds a tab bar over three panels and fills each with sample controls wired to handlers of the
 * page. The constructor makes everything once; afterwards ShowPanel only switches which panel is
 * visible, whether the tab bar or the frame asks. Handlers turn what the user does into lines for
 * the optional log, and read the controls back through references kept as plain views. Those
 * references are set while the panels are filled and dropped in Destroy.
 */
#include "controls_page.h"

#include <ui/canvas.h>
#include <ui/check_box.h>
#include <ui/combo_box.h>
#include <ui/edit.h>
#include <ui/flat_button.h>
#include <ui/ip_address.h>
#include <ui/label.h>
#include <ui/menu.h>
#include <ui/message_box.h>
#include <ui/rich_edit.h>
#include <ui/skin.h>
#include <ui/slider.h>
#include <ui/talk_list.h>

#include <cstdio>

#include "demo_views.h"

namespace demo {
namespace {

// The keys name both the tabs and the panels. DemoFrame::OnSideEntry passes the same numbers as
// literals, so a change here must be made there too.
constexpr int kInputsKey = 5, kConversationKey = 1, kBroadcastKey = 2;
constexpr int kLabelX = 20, kFieldX = 110, kRowGap = 40;

const wchar_t* const kVoices[] = {L"女声 小燕", L"男声 小宇", L"女声 小琪", L"男声 小峰", L"童声 楠楠",
                                  L"女声 晓萌", L"男声 老孙", L"粤语 小梅", L"台湾 小莉", L"四川 小蓉"};

// A caption starts at 20 and is 80 wide, so it ends at 100, short of the fields at kFieldX = 110.
void AddCaption(UIView* panel, const wchar_t* text, int y) {
  UIRefPtr<UILable> caption(panel->Add<UILable>(0, text, kLabelX, y, 80, 26));
  caption->SetTextColor(kInkColor);
  caption->SetFontSize(13);
}

// The seat-name edit tells the log when it takes the focus: the display test types only then.
class LoggedEdit : public UIEditEx {
 public:
  LoggedEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h, EventLog log)
      : UIEditEx(parent, id, x, y, w, h), m_log(std::move(log)) {}
  void OnSetFocus() override {
    UIEditEx::OnSetFocus();
    if (m_log) m_log(L"focus edit");
  }

 private:
  EventLog m_log;
};

// A combo's arrow belongs to its owner: this one lives as long as the program.
Gdiplus::Image* Arrow() {
  // Loaded at the first call and shared by both combos; it is never deleted, so no combo can be
  // left with a dead image.
  static Gdiplus::Image* arrow = LoadSkinImage(L"calladmin/com_down.png");
  return arrow;
}

}  // namespace

// The order matters: the Add methods take their panels by position in m_panels, so the loop must
// fill it in the order inputs, conversation, broadcast. ShowPanel comes last because it needs the
// tab bar and the panels.
ControlsPage::ControlsPage(const UIRefPtr<UIView>& parent, int id, EventLog log)
    : UIView(parent, id), m_log(std::move(log)) {
  m_tabs = Add<UITopTab>(0, L"控件一览");
  m_tabs->SetRect(0, 0, 0, kTabBarHeight);
  m_tabs->SetAnchors(0, 0, 0, -1, -1, kTabBarHeight);
  m_tabs->AddTab(kInputsKey, L"输入", 0);
  m_tabs->AddTab(kConversationKey, L"对话", 1);
  m_tabs->AddTab(kBroadcastKey, L"广播", 0);
  m_tabs->SetTabChangedDelegate(UIDelegate<int>(this, &ControlsPage::OnTab));
  for (int key : {kInputsKey, kConversationKey, kBroadcastKey}) {
    UIRefPtr<UIView> panel = Add<UIView>(key);
    // Each panel fills the page below the tab bar, so the three lie on top of each other and
    // visibility alone decides which one is seen.
    panel->SetAnchors(0, kTabBarHeight, 0, 0, -1, -1);
    m_panels.push_back({key, panel});
  }
  AddInputs(m_panels[0].second.get());
  AddConversation(m_panels[1].second.get());
  AddBroadcast(m_panels[2].second.get());
  ShowPanel(kInputsKey);
}

void ControlsPage::AddInputs(UIView* panel) {
  // The rectangles in the header are in frame coordinates, while a child is placed within its
  // panel. For the edit this gives ex = 290 - 180 = 110 and ey = 118 - 98 = 20.
  const int ex = kDemoEdit.x - kPageX, ey = kDemoEdit.y - kPanelY;
  AddCaption(panel, L"座位名称", ey);
  UIRefPtr<UIEditEx> edit = panel->Add<LoggedEdit>(0, ex, ey, kDemoEdit.width, kDemoEdit.height, m_log);
  edit->SetBorder(true);
  edit->SetBorderColor(0xffbbb8bc);
  edit->SetPlaceholder(L"请输入座位名称");
  edit->SetLimit(15);  // no hover tip: its pop-up would take the focus from the display test's typing
  edit->SetText(L"三楼 吸烟区");
  // Bound after the first text is set, so filling the edit here writes no line to the log.
  edit->SetChangeDelegate(UIDelegate<>(this, &ControlsPage::OnEditChange));
  m_edit = edit;

  AddCaption(panel, L"服务器", ey + kRowGap);
  UIRefPtr<UIIPAdressCtrl> ip = panel->Add<UIIPAdressCtrl>(0, kFieldX, ey + kRowGap, 220, 26);
  ip->SetBorderColor(0xffbbb8bc);
  ip->SetAddress(L"192.168.1.10");

  AddCaption(panel, L"语音", kDemoCombo.y - kPanelY);
  // The combo takes its place from kDemoCombo, not from the row gap: 198 - 98 = 100, which equals
  // ey + 2 * kRowGap. If kRowGap changes, kDemoCombo must follow or this row leaves the grid.
  UIRefPtr<UICombox> voice = panel->Add<UICombox>(0, true, Arrow(), kVoices[0], true, kDemoCombo.x - kPageX,
                                                  kDemoCombo.y - kPanelY, kDemoCombo.width, kDemoCombo.height);
  for (int i = 0; i < static_cast<int>(std::size(kVoices)); ++i) voice->GetList()->AddItem(i, kVoices[i]);
  voice->GetList()->SetVisibleRows(6);
  voice->SetBackgroundColor(0xffffffff);
  voice->SetChangeDelegate(UIDelegate<int>(this, &ControlsPage::OnVoice));
  m_voice = voice;

  AddCaption(panel, L"定时", ey + 3 * kRowGap);
  UIRefPtr<UICombox> hour = panel->Add<UICombox>(0, false, Arrow(), L"08", false, kFieldX, ey + 3 * kRowGap, 100, 26);
  // Hours are padded to two digits, so 9 becomes "09" and 10 stays "10", matching the "08" the
  // combo starts with.
  for (int h = 0; h <= 24; ++h) hour->GetList()->AddItem(h, (h < 10 ? L"0" : L"") + std::to_wstring(h));
  hour->GetList()->SetVisibleRows(6);
  hour->SetBackgroundColor(0xffffffff);
  hour->SetDirection(0);  // opens upwards

  UIRefPtr<UICheck2> check =
      panel->Add<UICheck2>(0, LoadSkinImageStates(L"uncheck.png", L"check.png", nullptr, nullptr), L"开机自动播报",
                           kLabelX, ey + 4 * kRowGap, 200, 24);
  check->SetFontSize(13);
  UIRefPtr<UISlider> slider = panel->Add<UISlider>(0, kLabelX, ey + 5 * kRowGap, 310, 18);
  slider->SetPos(100);

  UIRefPtr<UIFlatButton> menu = panel->Add<UIFlatButton>(0, L"弹出菜单", kLabelX, ey + 6 * kRowGap, 90, 28);
  menu->SetClickDelegate(UIDelegate<>(this, &ControlsPage::OnMenuButton));
  // Kept because OnMenuButton places its menu by this button's screen rectangle.
  m_menuButton = menu;
  UIRefPtr<UIFlatButton> box = panel->Add<UIFlatButton>(0, L"消息框", kLabelX + 100, ey + 6 * kRowGap, 90, 28);
  box->SetClickDelegate(UIDelegate<>(this, &ControlsPage::OnBoxButton));
}

void ControlsPage::AddConversation(UIView* panel) {
  UIRefPtr<UIListExForTalk> talk = panel->Add<UIListExForTalk>(0, 20, 16, 560, 330);
  talk->AddColumn(L"接收者", 68, 1);
  // The middle column takes what the two outer ones leave: 68 + 424 + 68 = 560, the width of the
  // list.
  talk->AddColumn(L"内容", 560 - 136, 0);
  talk->AddColumn(L"发送者", 68, 1);
  talk->SetRowHeight(100);
  talk->AddRow(0, 0, 1, 1, L"10:02", {L"", L"网管你好，12号机的耳机没有声音。"});
  talk->AddRow(0, 0, 1, 0, L"10:03", {L"", L"马上过去看看，请稍等。"});
  talk->AddRow(0, 0, 0, 1, L"10:05", {L"", L"好的，谢谢！"});
  m_talk = talk;
  UIRefPtr<UIEditEx2> chat = panel->Add<UIEditEx2>(0, 20, 360, 460, 30);
  chat->SetLimit(100);
  chat->SetBorder(true);
  chat->SetBorderColor(0xffffffff);
  chat->SetCornerSize(2.0f);
  chat->SetHoverTip(true);
  chat->SetText(L"您好，请问有什么可以帮您？");
  chat->SetAlwaysOnCaret(true);
  chat->SetEnterDelegate(UIDelegate<>(this, &ControlsPage::OnChatEnter));
  m_chat = chat;
}

void ControlsPage::AddBroadcast(UIView* panel) {
  UIRefPtr<UIRichEdit> notice = panel->Add<UIRichEdit>(0, 20, 16, 360, 120);
  notice->SetCapacity(300);
  notice->SetBorder(true);
  notice->SetBorderColor(0xffbbb8bc);
  notice->InsertText(L"各位顾客：");
  // Colour and size are set between the inserts, each ahead of the piece of text it is for, so
  // these calls cannot be regrouped.
  notice->SetTextColor(0xffd04040);
  notice->SetFontSize(18);
  notice->InsertText(L"本店今晚 22:00 起通宵优惠，");
  notice->SetTextColor(0xff2f8fdd);
  notice->SetFontSize(14);
  notice->InsertText(L"详情请咨询前台。");
  UIRefPtr<UIRichEditEx> text = panel->Add<UIRichEditEx>(0, 20, 150, 360, 160);
  text->SetEditable(true);
  text->SetBorder(true);
  text->SetBorderColor(0xff9ba7b7);
  text->SetCapacity(301);
  text->AppendLineBreak();
  text->InsertText(L"在这里输入广播内容，可以选中文字后改回默认字号。");
}

void ControlsPage::OnPaint(UICanvas& canvas) { canvas.FillRect(kSurfaceColor, 0, 0, GetWidth(), GetHeight()); }

// The page's own references go after the base class has done its part. The handlers and ShowPanel
// use them without a null check, so none of these may run after this.
void ControlsPage::Destroy() {
  UIView::Destroy();
  m_panels.clear();
  m_tabs.Reset();
  m_voice.Reset();
  m_edit.Reset();
  m_chat.Reset();
  m_talk.Reset();
  m_menuButton.Reset();
}

// Selects the tab as well, so the bar agrees with the panel when the frame calls this directly. A
// key that no panel has would hide all three.
void ControlsPage::ShowPanel(int key) {
  m_tabs->SelectTab(key);
  for (auto& [panelKey, panel] : m_panels) panel->SetVisible(panelKey == key);
  Invalidate();
}

void ControlsPage::OnTab(int key) {
  ShowPanel(key);
  if (m_log) m_log(L"tab " + std::to_wstring(key));
}

void ControlsPage::OnVoice(int) {
  // The members are held as UIView, so each cast in these handlers must name the type that the Add
  // method stored: m_voice is a UICombox.
  if (m_log) m_log(L"combo " + static_cast<UICombox*>(m_voice.get())->GetText());
}

void ControlsPage::OnEditChange() {
  if (m_log) m_log(L"edit " + static_cast<UIEditEx*>(m_edit.get())->GetText());
}

void ControlsPage::OnChatEnter() {
  auto* chat = static_cast<UIEditEx2*>(m_chat.get());
  // The text is read into the new row before the edit is cleared below.
  static_cast<UIListExForTalk*>(m_talk.get())->AddRow(0, 0, 0, 0, L"", {L"", chat->GetText()});
  chat->SetText(L"");
}

void ControlsPage::OnMenuButton() {
  UIRefPtr<UIMenu> menu(new UIMenu());
  menu->AddItem(L"开机", 1);
  menu->AddItem(L"关机", 2);
  menu->AddItem(L"重启", 3);
  const UIRect r = m_menuButton->GetScreenRect();
  // Opens at the button's lower left corner. The choice comes back as the return value, so the
  // menu is destroyed only afterwards.
  const int chosen = UIMenu::TrackPopup(menu.get(), r.x, r.y + r.height);
  menu->Destroy();
  if (m_log) m_log(L"menu " + std::to_wstring(chosen));
}

void ControlsPage::OnBoxButton() {
  const int result = ShowMessageBox(GetHWND(), L"清空历史", L"确定要清空全部呼叫历史吗？此操作不能撤销。", nullptr,
                                    kMessageBoxOkCancel);
  if (m_log) m_log(L"box " + std::to_wstring(result));
}

}  // namespace demo
