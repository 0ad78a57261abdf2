// The settings dialog on the headless display: what it shows of the options, what a save writes
// back, the refusals of missing sounds, the pages' scrolling and the volume's keys, wheel and knob.
#include "console_fixture.h"

#include <settings/settings_dlg.h>

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/message_box.h>
#include <win/input.h>
#include <win/unicode.h>

#include <climits>

namespace {

// Opens the real settings dialog over a set of options, works its controls directly and then reads
// the shared options in context to see what a save left there. Each test goes through the
// fixture's Open, which stores the options before building the dialog. Most then go through Save,
// which also captures and closes the message box a refused save puts up. An accepted save shows in
// three ways: empty text from Save, one more count in saves, and changed options. The dialogs stay
// referenced by the fixture until TearDown.
MonitorOptions FullOptions() {
  MonitorOptions options;
  options.sounds = {L"天下有情", L"安妮的仙境", L"机场音", L"普通话-小宁"};
  options.needcastip = true;
  options.callinterval = 45;
  options.arrowtalk = false;
  options.evasiontip = true;
  options.calladmintip = false;
  options.volume = 70;
  options.area = false;
  options.starttimecast = true;
  return options;
}

// Turns options into their settings JSON, so one string comparison covers each field
// BuildSettingsJson writes.
std::string Json(const MonitorOptions& options) {
  std::string json;
  BuildSettingsJson(options, json);
  return json;
}

class SettingsDlgTest : public ConsoleFixture {
 protected:
  // Windows go first, then the references, and the base fixture last, because the dialogs work on
  // the options in its context. Tests that loop over many dialogs destroy their windows
  // themselves, hence the check for a window.
  void TearDown() override {
    for (UIRefPtr<SystemSetDlg>& dialog : m_dialogs)
      if (dialog->m_hWnd) DestroyWindow(dialog->m_hWnd);
    m_dialogs.clear();
    ConsoleFixture::TearDown();
  }

  // Replaces the options before constructing the dialog, so the pages are filled from them. The
  // returned reference stays valid until TearDown because m_dialogs holds the dialog; growing that
  // vector moves only the pointers.
  SystemSetDlg& Open(const MonitorOptions& options, HWND over = nullptr) {
    context->options.Replace(options);
    UIRefPtr<SystemSetDlg> dialog(new SystemSetDlg(context->options, over));
    dialog->m_save = UIDelegate<>(this, &SettingsDlgTest::OnSaved);
    EXPECT_TRUE(
        dialog->Create(0, 0, SystemSetDlg::kWidth, SystemSetDlg::kHeight, L"系统设置", WS_POPUP | WS_VISIBLE, 0));
    dialog->Redraw();  // the pages as the user first sees them
    m_dialogs.push_back(dialog);
    return *dialog;
  }

  // Saves; the text of the message box the save shows (closed at once), or empty.
  std::wstring Save(SystemSetDlg& dialog) {
    std::wstring shown;
    // The step has to be queued before OnSave: a refused save stays inside the message box's modal
    // loop, and only a step running in that loop can read the text and close the box.
    During([&] {
      HWND box = FindWindowW(nullptr, L"提示");
      if (!box) return;
      auto* message = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box));
      shown = message->GetMessageText();
      message->OnOK();
    });
    dialog.OnSave();
    // The step refers to the local shown, so it must not still be queued when this function
    // returns, nor be left to close the box of a later save.
    Pump();  // a step no box took runs now, finding nothing
    return shown;
  }

  void OnSaved() { ++saves; }

  // Counts over all dialogs of one test; opening another one does not reset it.
  int saves = 0;

 private:
  std::vector<UIRefPtr<SystemSetDlg>> m_dialogs;
};

TEST_F(SettingsDlgTest, ThePagesShowTheOptionsAndASaveWritesThemBackUnchanged) {
  SystemSetDlg& dialog = Open(FullOptions());
  UISysytemList& list = *dialog.m_list;
  EXPECT_EQ(list.m_sounds->m_combos[0]->GetText(), L"天下有情");
  EXPECT_EQ(list.m_sounds->m_combos[3]->GetText(), L"普通话-小宁");
  EXPECT_TRUE(list.m_seats->m_needCastIp->IsChecked());
  EXPECT_FALSE(list.m_seats->m_arrowTalk->IsChecked());
  EXPECT_EQ(list.m_seats->m_interval->GetText(), L"45");
  EXPECT_TRUE(list.m_alerts->m_evasionTip->IsChecked());
  EXPECT_FALSE(list.m_alerts->m_callAdminTip->IsChecked());
  EXPECT_FALSE(list.m_rest->m_area->IsChecked());
  EXPECT_TRUE(list.m_rest->m_startTimeCast->IsChecked());
  EXPECT_EQ(list.m_rest->GetVolume(), 70);

  EXPECT_EQ(Save(dialog), L"");
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(IsWindowVisible(dialog.m_hWnd));  // the modal loop ends
  EXPECT_EQ(Json(context->options.Snapshot()), Json(FullOptions()));
}

// The same edits are made twice, once cancelled and once saved. Chat starts off in FullOptions, so
// a single click turns it on.
TEST_F(SettingsDlgTest, EditsReachTheOptionsOnlyWhenSaved) {
  SystemSetDlg& dialog = Open(FullOptions());
  UISysytemList& list = *dialog.m_list;
  list.m_seats->m_interval->SetText(L"10");
  list.m_seats->m_arrowTalk->OnLButtonDown(5, 5);  // a click toggles the mark
  list.m_seats->m_arrowTalk->OnLButtonUp(5, 5);
  list.m_sounds->m_combos[1]->SetText(L"不需要背景音乐");
  dialog.OnCancel();
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(Json(context->options.Snapshot()), Json(FullOptions()));

  SystemSetDlg& again = Open(FullOptions());
  again.m_list->m_seats->m_interval->SetText(L"10");
  again.m_list->m_seats->m_arrowTalk->OnLButtonDown(5, 5);
  again.m_list->m_seats->m_arrowTalk->OnLButtonUp(5, 5);
  again.m_list->m_sounds->m_combos[1]->SetText(L"不需要背景音乐");
  EXPECT_EQ(Save(again), L"");
  const MonitorOptions saved = context->options.Snapshot();
  EXPECT_EQ(saved.callinterval, 10);
  EXPECT_TRUE(saved.arrowtalk);
  EXPECT_EQ(saved.sounds.timecastbg, L"不需要背景音乐");  // saved as shown
  EXPECT_EQ(saved.volume, 70);
}

// The knob keeps a float offset of 1.62 pixels per unit; a volume read back from it lost one for
// 23, 46, 57, 89 and 92. The page keeps the stored integer until the user moves the knob.
TEST_F(SettingsDlgTest, EveryStoredVolumeSurvivesOpeningAndSavingUnchanged) {
  for (int volume = 0; volume <= 100; ++volume) {
    SCOPED_TRACE(volume);
    MonitorOptions options = FullOptions();
    options.volume = volume;
    SystemSetDlg& dialog = Open(options);
    EXPECT_EQ(dialog.m_list->m_rest->GetVolume(), volume);
    ASSERT_EQ(Save(dialog), L"");
    EXPECT_EQ(context->options.Snapshot().volume, volume);
    // The reference in m_dialogs lives on until TearDown; destroying the window here keeps 101 of
    // them from piling up.
    DestroyWindow(dialog.m_hWnd);
  }
}

// Keys and whole wheel notches move the volume by 10 and stop at the ends: 95 raised gives 100, 5
// lowered gives 0. The knob counts 1.62 pixels per unit, so 81 gives 50, and 164, just past 100
// units, still gives 100.
TEST_F(SettingsDlgTest, TheVolumeFollowsKeysWheelAndKnobWithinItsRange) {
  struct Case {
    const char* what;
    int start;
    std::function<void(SystemSet_VoiceSetView&)> act;
    int volume;
  };
  const Case cases[] = {
      {"left raises", 50, [](auto& page) { page.OnKeyDown(VK_LEFT); }, 60},
      {"up raises", 95, [](auto& page) { page.OnKeyDown(VK_UP); }, 100},
      {"right lowers", 50, [](auto& page) { page.OnKeyDown(VK_RIGHT); }, 40},
      {"down stops at 0", 5, [](auto& page) { page.OnKeyDown(VK_DOWN); }, 0},
      {"other keys do nothing", 50, [](auto& page) { page.OnKeyDown(VK_RETURN); }, 50},
      {"a notch away lowers", 50, [](auto& page) { page.OnMouseWheel(1, 1, -1.0f); }, 40},
      {"a notch toward raises", 50, [](auto& page) { page.OnMouseWheel(1, 1, 1.0f); }, 60},
      {"two notches", 50, [](auto& page) { page.OnMouseWheel(1, 1, 2.0f); }, 70},
      {"less than a notch", 50, [](auto& page) { page.OnMouseWheel(1, 1, 0.5f); }, 50},
      {"knob dragged to 81", 0, [](auto& page) { page.m_slider->OnLButtonDown(81, 5); }, 50},
      {"knob at its end", 0, [](auto& page) { page.m_slider->OnLButtonDown(164, 5); }, 100},
      {"a key after a drag", 0,
       [](auto& page) {
         page.m_slider->OnLButtonDown(81, 5);
         // The key starts from the dragged value, not the stored one: 0 becomes 50 by the drag,
         // then 60.
         page.OnKeyDown(VK_LEFT);
       },
       60},
      {"above 100 counts as 100", 150, [](auto&) {}, 100},
      {"below 0 counts as 0", -5, [](auto&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MonitorOptions options = FullOptions();
    options.volume = c.start;
    SystemSetDlg& dialog = Open(options);
    c.act(*dialog.m_list->m_rest);
    // A paint between the action and the save shows that drawing the page leaves the chosen volume
    // alone.
    dialog.Redraw();
    ASSERT_EQ(Save(dialog), L"");
    EXPECT_EQ(context->options.Snapshot().volume, c.volume);
    DestroyWindow(dialog.m_hWnd);
  }
}

// The knob's offset is not limited when the page is filled, only the volume read from the page is:
// 150 puts the knob at 150 times the scale, while GetVolume gives 100.
TEST_F(SettingsDlgTest, AVolumeAbove100PlacesTheKnobAtTheValue) {
  MonitorOptions options = FullOptions();
  options.volume = 150;
  SystemSetDlg& dialog = Open(options);
  EXPECT_FLOAT_EQ(dialog.m_list->m_rest->m_slider->GetKnobOffset(), 150 * kSliderScale);
  EXPECT_EQ(dialog.m_list->m_rest->GetVolume(), 100);
}

TEST_F(SettingsDlgTest, EachMissingSoundIsRefusedInTurnAndNothingIsSaved) {
  MonitorOptions options = FullOptions();
  options.sounds = {};
  SystemSetDlg& dialog = Open(options);
  auto& combos = dialog.m_list->m_sounds->m_combos;
  for (const auto& combo : combos) EXPECT_EQ(combo->GetText(), L"请选择");
  // In the order of the combos, which is also the order in which a save checks them.
  const wchar_t* messages[] = {L"请选择常用广播前缀音音乐", L"请选择定时广播背景音乐", L"请选择文字语音前缀音乐",
                               L"请选择语音类型"};
  const wchar_t* choices[] = {L"叮咚", L"神秘园之歌", L"不需要前缀", L"普通话-小燕"};
  combos[2]->SetText(L"");  // empty counts as missing too
  // Each round is refused for combo i and then fills it, so the next save gets one check further.
  // The stored prefix stays empty even after combo 0 has its choice: a refused save writes
  // nothing, not even the valid part.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Save(dialog), messages[i]);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(IsWindowVisible(dialog.m_hWnd));
    EXPECT_EQ(context->options.Snapshot().sounds.nomalcastpre, L"");
    combos[i]->SetText(choices[i]);
  }
  EXPECT_EQ(Save(dialog), L"");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(context->options.Snapshot().sounds.txtcastpre, L"不需要前缀");
}

TEST_F(SettingsDlgTest, ACombosItemsAreTheFixedChoicesAndAnUnlistedStoredSoundIsKept) {
  MonitorOptions options = FullOptions();
  options.sounds.nomalcastpre = L"海浪声";  // set by another console
  SystemSetDlg& dialog = Open(options);
  auto& combos = dialog.m_list->m_sounds->m_combos;
  std::vector<std::vector<std::wstring>> items;
  for (const auto& combo : combos) {
    items.emplace_back();
    for (const ComboxItem& item : combo->GetList()->GetItems()) items.back().push_back(item.text);
  }
  EXPECT_EQ(items[0], (std::vector<std::wstring>{L"叮咚", L"天下有情", L"机场音", L"不需要前缀"}));
  EXPECT_EQ(items[1], (std::vector<std::wstring>{L"神秘园之歌", L"安妮的仙境", L"不需要背景音乐"}));
  // Both prefix sounds, for common broadcasts and for text voices, offer the same choices.
  EXPECT_EQ(items[2], items[0]);
  EXPECT_EQ(items[3], (std::vector<std::wstring>{L"普通话-小宁", L"普通话-小燕"}));
  EXPECT_EQ(combos[0]->GetText(), L"海浪声");
  // The save takes the text the combo shows and does not look it up among the items, so a sound
  // missing from the list passes.
  EXPECT_EQ(Save(dialog), L"");
  EXPECT_EQ(context->options.Snapshot().sounds.nomalcastpre, L"海浪声");
}

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit, so "  7s" gives 7. Text without a leading number gives 0, and a number too large for an
// int stops at its limit.
TEST_F(SettingsDlgTest, TheIntervalIsTheNumberItsTextBeginsWith) {
  const std::pair<const wchar_t*, int> cases[] = {
      {L"", 0},
      {L"12", 12},
      {L"  7s", 7},
      {L"-5", -5},
      {L"+8", 8},
      {L"abc", 0},
      {L"99999999999", INT_MAX},
      {L"-99999999999", INT_MIN},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(ReadIntervalText(text), number) << WideToUtf8(text);

  SystemSetDlg& dialog = Open(FullOptions());
  dialog.m_list->m_seats->m_interval->SetText(L"");
  EXPECT_EQ(Save(dialog), L"");
  EXPECT_EQ(context->options.Snapshot().callinterval, 0);  // the seats read it as 30
}

TEST_F(SettingsDlgTest, APageButtonScrollsTheListOnWholePageSteps) {
  SystemSetDlg& dialog = Open(FullOptions());
  UISysytemList& list = *dialog.m_list;
  // No page counts as chosen until a button is clicked.
  EXPECT_EQ(dialog.GetSelectedPage(), -1);
  struct Case {
    int page, position;
    std::vector<bool> shown;  // sounds, seats, alerts, rest
  };
  // Pages are 144 high and two fit at once, so the last position is 288. Page 3 would start at 432
  // but stops there, showing the same two pages as page 2. Starting with the last page makes the
  // later clicks scroll back up.
  const Case cases[] = {
      {3, 288, {false, false, true, true}},
      {2, 288, {false, false, true, true}},
      {1, 144, {false, true, true, false}},
      {0, 0, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    dialog.m_pageButtons[c.page]->OnLButtonDown(5, 5);
    dialog.m_pageButtons[c.page]->OnLButtonUp(5, 5);
    dialog.Redraw();
    EXPECT_EQ(dialog.GetSelectedPage(), c.page);
    for (int button = 0; button < 4; ++button) {  // the chosen button white, the others the body's blue
      Gdiplus::Color color;
      // Buttons start at y 22 and are 40 apart; the sample lies 3 pixels inside, so button 2 is
      // read at y 105.
      dialog.GetCanvas()->GetBitmap()->GetPixel(3, 22 + 40 * button + 3, &color);
      EXPECT_EQ(color.GetValue(), button == c.page ? 0xFFFFFFFFu : 0xFFEBF2F9u) << button;
    }
    EXPECT_EQ(list.GetScrollPosition(), c.position);
    EXPECT_EQ((std::vector<bool>{list.m_sounds->IsVisible(), list.m_seats->IsVisible(), list.m_alerts->IsVisible(),
                                 list.m_rest->IsVisible()}),
              c.shown);
  }
  // A position between two steps, as the scroll bar leaves it, shows the pages from the step above.
  list.m_scroll->SetPosition(200);
  dialog.Redraw();
  EXPECT_TRUE(list.m_seats->IsVisible());
  // 200 falls back to the step at 144, so the seats page sits exactly at the top instead of 56
  // pixels above it.
  EXPECT_EQ(list.m_seats->GetY(), 0);
  EXPECT_EQ(list.m_alerts->GetY(), 144);
}

// The dialog takes the focus back from the window it stands over, never from its own message box:
// two windows that each took the focus back on losing it would pass it between them for ever.
TEST_F(SettingsDlgTest, TheFocusComesBackFromTheWindowBelowButStaysWithTheMessageBox) {
  UIRefPtr<UIFrame> below(new UIFrame());
  ASSERT_TRUE(below->Create(0, 0, 800, 560, L"below", WS_POPUP | WS_VISIBLE, 0));
  MonitorOptions options = FullOptions();
  // With no sounds chosen the save below is sure to be refused, which opens the message box this
  // test needs.
  options.sounds = {};
  SystemSetDlg& dialog = Open(options, below->m_hWnd);
  SetFocus(below->m_hWnd);
  EXPECT_EQ(GetFocus(), dialog.m_hWnd);

  HWND focused = nullptr, box = nullptr;
  During([&] {
    box = FindWindowW(nullptr, L"提示");
    // A fatal assertion leaves only this step, not the test, so box is checked again after OnSave.
    ASSERT_NE(box, nullptr);
    SetFocus(box);
    // Read while the box is still open, since closing it moves the focus on.
    focused = GetFocus();
    static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box))->OnOK();
  });
  dialog.OnSave();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(focused, box);
  // This window is not among m_dialogs, so TearDown would not destroy it.
  DestroyWindow(below->m_hWnd);
}

}  // namespace
