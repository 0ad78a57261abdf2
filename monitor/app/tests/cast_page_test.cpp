// The broadcast page inside the console: its lists follow the voice service's replies, its rows
// and dialogs become the service's commands and the voice end's jobs, and nothing it does holds
// the replies up while a dialog or a box is open.
#include "cast_page_fixture.h"

#include <cast/common_cast_dlg.h>
#include <shell/console_messages.h>
#include <cast/idle_seat_cast_dlg.h>
#include <cast/theme_dlg.h>
#include <cast/timed_cast_dlg.h>

#include <monitor/net_work.h>
#include <net/json/json_body.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>
#include <ui/message_box.h>
#include <win/display.h>
#include <win/unicode.h>

#include <algorithm>
#include <future>
#include <thread>

namespace {

std::vector<std::wstring> Titles(const CastListBase& list, size_t cell = 0) {
  std::vector<std::wstring> titles;
  for (const auto& row : list.Rows()) titles.push_back(row.cells.size() > cell ? row.cells[cell] : L"");
  return titles;
}

void TwoCommonBroadcasts(package& p) {
  p.WriteU32(2);
  WriteNomalCast(p, 21, L"请 网管 到服务台", L"请网管到服务台", true);
  WriteNomalCast(p, 41, L" 开 业 ", L"今天开业", false, 1700000000);
}

void TwoThemes(package& p) {
  p.WriteU32(2);
  WriteTheme(p, 31, L"欢迎", L"欢迎光临", true);
  WriteTheme(p, 50, L"Night", L"通宵开始", false);
}

void OneTimeRow(package& p) {
  p.WriteU32(1);
  p.WriteU32(1);
  p.WriteU32(31);
  p.WriteWStr(L"08:00");
}

class CastPageFlow : public CastPageTest {
 protected:
  void Script() override {
    Answer(CMD_QUERY_NOMALCAST, TwoCommonBroadcasts);
    Answer(CMD_QUERY_TIMECAST, TwoThemes);
    Answer(CMD_QUERY_SETTIMECAST, OneTimeRow);
  }
  void SetUp() override {
    CastPageTest::SetUp();
    // The page asks at its start and again when the link comes up. The link sends the last request
    // of the second round only after it has handed the reply before it to the window, so once the
    // service has it, a pump takes every answer of both rounds: no late answer undoes a test's step.
    ASSERT_TRUE(PumpUntil([&] { return SentToService(CMD_QUERY_SETTIMECAST).size() >= 2; }));
    Pump();
    ASSERT_TRUE(PumpUntil([&] {
      return page->m_nomalList->Rows().size() == 2 && page->m_timeList->Rows().size() == 1 &&
             page->m_records.Themes().size() == 2;
    }));
  }
};

TEST_F(CastPageFlow, TheListsShowTheRepliesAndComeBackAfterALinkOutage) {
  EXPECT_EQ(Titles(*page->m_nomalList), (std::vector<std::wstring>{L"请 网管 到服务台", L" 开 业 "}));
  EXPECT_TRUE(page->m_nomalList->Rows()[0].system);
  EXPECT_EQ(page->m_timeList->Rows()[0].cells, (std::vector<std::wstring>{L"08:00", L"欢迎"}));
  EXPECT_TRUE(page->m_timeList->Rows()[0].system);  // its theme is a system theme

  Answer(CMD_QUERY_NOMALCAST, [](package& p) {
    p.WriteU32(1);
    WriteNomalCast(p, 42, L"新的", L"新的内容", false);
  });
  ::SendMessageW(frame->m_hWnd, WM_VOICE_LINK_STATE, 0, 0);
  ::SendMessageW(frame->m_hWnd, WM_VOICE_LINK_STATE, 1, 0);  // back: every list is asked again
  ASSERT_TRUE(PumpUntil([&] { return Titles(*page->m_nomalList) == std::vector<std::wstring>{L"新的"}; }));
}

TEST_F(CastPageFlow, AReplyWithNoRowsOrBrokenRowsLeavesTheListAsItWas) {
  Deliver(CMD_QUERY_NOMALCAST, [](package& p) { p.WriteU32(0); });
  EXPECT_EQ(page->m_nomalList->Rows().size(), 2u);
  EXPECT_THROW(Deliver(CMD_QUERY_NOMALCAST,
                       [](package& p) {
                         p.WriteU32(2);
                         WriteNomalCast(p, 60, L"整", L"整", false);
                         p.WriteU32(61);  // the reply ends inside its second row
                       }),
               std::exception);
  EXPECT_EQ(page->m_records.NomalCasts().size(), 2u);
  EXPECT_EQ(page->m_nomalList->Rows().size(), 2u);
}

// The page asks for its lists again after every change and whenever the link comes back: a staff
// member scrolled down to a row must find it where it was.
TEST_F(CastPageFlow, AListRefilledWithItsRowsKeepsItsScrollPositionAndAShorterOneEndsAtItsLastRow) {
  const auto casts = [](DWORD count) {
    return [count](package& p) {
      p.WriteU32(count);
      for (DWORD id = 1; id <= count; ++id) WriteNomalCast(p, id, L"广播", L"内容", false);
    };
  };
  CastListBase& list = *page->m_nomalList;
  Deliver(CMD_QUERY_NOMALCAST, casts(30));
  list.ScrollTo(30 * list.m_rowHeight);
  const int end = list.ScrollPosition();
  ASSERT_GT(end, 0);
  Deliver(CMD_QUERY_NOMALCAST, casts(30));
  EXPECT_EQ(list.ScrollPosition(), end);
  Deliver(CMD_QUERY_NOMALCAST, casts(25));
  EXPECT_EQ(list.ScrollPosition(), end - 5 * list.m_rowHeight);
  EXPECT_EQ(list.RowAtPoint(list.GetHeight() - 1), 24);
}

TEST_F(CastPageFlow, PlayingSendsTheJobToTheVoiceEndAndASecondPlayWaitsForTheThrottle) {
  MonitorOptions options;
  options.sounds = CastSoundSet(L"叮咚", L"轻音乐", L"提示", L"普通话-小宁");
  options.volume = 80;
  context->options.Replace(options);
  page->OnNomalCastRowCmd(0, 41);
  page->OnNomalCastRowCmd(0, 21);  // inside the 15 s: nothing leaves, the countdown starts
  // The throttle counts the clock's whole seconds: one may turn between the two plays.
  const std::wstring hint = frame->m_mainView->m_bottomPanel->HintText();
  EXPECT_TRUE(hint.find(L"请15秒") != std::wstring::npos || hint.find(L"请14秒") != std::wstring::npos)
      << WideToUtf8(hint);
  page->m_castPanel->OnNullHostRequest(REQ_NULLHOST_CAST, L"");  // a stop is never throttled: it marks the end
  ASSERT_EQ(VoiceEndCommands(2), (std::vector<DWORD>{CMD_PLAY_NOMALCAST, CMD_NULLHOST_CAST}));
  const Json::Value job = ParseJsonBody(SentToVoiceEnd(CMD_PLAY_NOMALCAST)[0]);
  EXPECT_EQ(JsonText(job, "voice_theme"), Ansi(L"开业"));  // every blank removed
  EXPECT_EQ(JsonText(job, "voice_content"), Ansi(L"今天开业"));
  EXPECT_EQ(JsonText(job, "voice_pre"), Ansi(L"叮咚"));
  EXPECT_EQ(JsonText(job, "voice_bg"), Ansi(L"轻音乐"));
  EXPECT_EQ(JsonInt(job, "voice_type"), 2);
  EXPECT_EQ(JsonInt(job, "voice_volume"), 80);
  EXPECT_EQ(JsonInt(job, "voice_id"), 41);
  EXPECT_EQ(JsonInt(job, "voice_time"), 1700000000);
  EXPECT_FALSE(JsonBool(job, "voice_sys"));
}

TEST_F(CastPageFlow, AddingAndChangingSendTheRecordAndAskForTheListAgain) {
  WhenShown(L"添加常用广播", [](HWND window) {
    auto* dialog = WindowObject<CNomalCastDlg>(window);
    dialog->m_nameEdit->SetText(L" 打烊 ");
    dialog->m_contentBox->Clear();
    dialog->m_contentBox->InsertText(L"本店即将打烊");
    dialog->OnOK();
  });
  page->OnAddNomalCast();
  WhenShown(L"修改常用广播", [](HWND window) {
    auto* dialog = WindowObject<CNomalCastDlg>(window);
    EXPECT_EQ(dialog->m_nameEdit->GetText(), L" 开 业 ");
    dialog->m_contentBox->Clear();
    dialog->m_contentBox->InsertText(L"明天开业");
    dialog->OnOK();
  });
  page->OnNomalCastRowCmd(1, 41);
  auto queriedAfter = [&](DWORD command) {  // the stored list is asked for after the change
    const auto sent = voice->Packages();
    auto change = std::find_if(sent.begin(), sent.end(), [&](const auto& p) { return U32At(p, 8) == command; });
    return change != sent.end() &&
           std::any_of(change, sent.end(), [](const auto& p) { return U32At(p, 8) == CMD_QUERY_NOMALCAST; });
  };
  ASSERT_TRUE(PumpUntil([&] { return queriedAfter(CMD_ADD_NOMALCAST) && queriedAfter(CMD_MODIFY_NOMALCAST); }));
  const auto added = SentToService(CMD_ADD_NOMALCAST), changed = SentToService(CMD_MODIFY_NOMALCAST);
  ASSERT_EQ(added.size(), 1u);
  ASSERT_EQ(changed.size(), 1u);
  const Json::Value add = ParseJsonBody(added[0]), change = ParseJsonBody(changed[0]);
  EXPECT_EQ(JsonInt(add, "voice_id"), 0);
  EXPECT_EQ(JsonText(add, "voice_theme"), Ansi(L"打烊"));
  EXPECT_EQ(JsonText(add, "voice_content"), Ansi(L"本店即将打烊"));
  EXPECT_EQ(JsonInt(change, "voice_id"), 41);
  EXPECT_EQ(JsonText(change, "voice_content"), Ansi(L"明天开业"));
  EXPECT_FALSE(JsonBool(change, "voice_sys"));
}

TEST_F(CastPageFlow, DeletingASystemBroadcastSendsNothingAndAnotherGoesWhenTheServiceSaysSo) {
  page->OnNomalCastRowCmd(2, 21);
  page->OnNomalCastRowCmd(2, 41);
  ASSERT_TRUE(PumpUntil([&] { return SentToService(CMD_DELETE_NOMALCAST).size() == 1; }));
  EXPECT_EQ(JsonInt(ParseJsonBody(SentToService(CMD_DELETE_NOMALCAST)[0]), "voice_id"), 41);
  EXPECT_EQ(page->m_nomalList->Rows().size(), 2u);  // the bare answer said nothing
  Deliver(CMD_DELETE_NOMALCAST, [](package& p) {
    p.WriteByte(1);
    p.WriteU32(41);
  });
  EXPECT_EQ(Titles(*page->m_nomalList), std::vector<std::wstring>{L"请 网管 到服务台"});
}

// Before: the row command kept the broadcast lock across the dialog, and the link's worker that
// delivers every reply waited on it until the dialog closed.
TEST_F(CastPageFlow, WhileADialogIsOpenTheRecordsStayFreeAndRepliesReachTheList) {
  bool free = false;
  std::vector<std::wstring> rowsWhileOpen;
  WhenShown(L"修改常用广播", [&](HWND window) {
    auto reader = std::async(std::launch::async, [&] { return page->m_records.NomalCasts().size(); });
    free = reader.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    Deliver(CMD_QUERY_NOMALCAST, [](package& p) {
      p.WriteU32(1);
      WriteNomalCast(p, 41, L"开业", L"今天开业", false);
    });
    rowsWhileOpen = Titles(*page->m_nomalList);
    auto* dialog = WindowObject<CNomalCastDlg>(window);
    dialog->m_contentBox->Clear();
    dialog->m_contentBox->InsertText(L"改过的");
    dialog->OnOK();
  });
  page->OnNomalCastRowCmd(1, 41);
  EXPECT_TRUE(free);
  EXPECT_EQ(rowsWhileOpen, std::vector<std::wstring>{L"开业"});
  ASSERT_TRUE(PumpUntil([&] { return SentToService(CMD_MODIFY_NOMALCAST).size() == 1; }));
}

TEST_F(CastPageFlow, TheThemeWarningBoxLeavesTheRecordsFreeAndCancellingSendsNothing) {
  bool free = false;
  WhenShown(L"提示", [&](HWND box) {
    auto reader = std::async(std::launch::async, [&] { return page->m_records.Themes().size(); });
    free = reader.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    WindowObject<CMessageBoxDlg>(box)->OnCancel();
  });
  page->OnTimeCastRowCmd(3, 31, L"欢迎");  // the theme has a time: the page asks first
  EXPECT_TRUE(free);
  page->OnTimeCastRowCmd(3, 50, L"night");  // no time: deleted at once, found in any letter case
  ASSERT_TRUE(PumpUntil([&] { return SentToService(CMD_DELETE_TIMECAST).size() == 1; }));
  EXPECT_EQ(JsonInt(ParseJsonBody(SentToService(CMD_DELETE_TIMECAST)[0]), "voice_id"), 50);
}

// Before: the failure box was shown by the network worker.
TEST_F(CastPageFlow, TheThemeAddFailureIsShownByTheWindowThreadAndRepliesGoOnMeanwhile) {
  Answer(CMD_ADD_TIMECAST_THEME, [](package& p) { p.WriteI32(0); });
  std::wstring shown;
  std::thread::id shownOn;
  size_t rowsWhileShown = 0;
  WhenShown(L"主题", [&](HWND box) {
    shown = WindowObject<CMessageBoxDlg>(box)->GetMessageText();
    shownOn = std::this_thread::get_id();
    Deliver(CMD_ADD_CASTTIME, [](package& p) {
      p.WriteByte(1);
      p.WriteU32(2);
      p.WriteU32(50);
      p.WriteWStr(L"21:00");
    });
    rowsWhileShown = page->m_timeList->Rows().size();
    WindowObject<CMessageBoxDlg>(box)->OnOK();
  });
  merix::tagTimeCastInfo theme;
  theme.title = L"欢迎";
  theme.content = L"again";
  page->AddTheme(theme);
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, L"主题添加失败，原因：已存在");
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  EXPECT_EQ(rowsWhileShown, 2u);
}

TEST_F(CastPageFlow, ATimedBroadcastWithTwoTimesSendsTwoRequestsAndShowsBothRows) {
  Answer(CMD_ADD_CASTTIME, [](package& p) {
    static DWORD next = 10;
    p.WriteByte(1);
    p.WriteU32(next);
    p.WriteU32(50);
    p.WriteWStr(next++ == 10 ? L"08:00" : L"12:30");
  });
  WhenShown(L"添加定时广播", [](HWND window) {
    auto* dialog = WindowObject<CTimeCastDlg>(window);
    dialog->m_themeCombo->OnMenuSelect(50, L"Night");
    EXPECT_EQ(TrimSpace(dialog->m_contentBox->GetText()), L"通宵开始");
    dialog->m_times->Rows()[0].hour->SetText(L"08");
    dialog->m_times->OnAddClicked();
    dialog->m_times->Rows()[1].hour->SetText(L"12");
    dialog->m_times->Rows()[1].minute->SetText(L"30");
    dialog->OnOK();
  });
  page->OnAddTimeCast();
  ASSERT_TRUE(PumpUntil([&] { return page->m_timeList->Rows().size() == 3; }));
  const auto sent = SentToService(CMD_ADD_CASTTIME);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(JsonText(ParseJsonBody(sent[0]), "voice_time"), "08:00");
  EXPECT_EQ(JsonText(ParseJsonBody(sent[1]), "voice_time"), "12:30");
  EXPECT_EQ(JsonInt(ParseJsonBody(sent[1]), "voice_id"), 50);
  EXPECT_EQ(Titles(*page->m_timeList, 1), (std::vector<std::wstring>{L"欢迎", L"Night", L"Night"}));
}

TEST_F(CastPageFlow, TimeRowRepliesChangeTheRightHandList) {
  struct Case {
    const char* what;
    DWORD command;
    CastPageTest::Body body;
    std::vector<std::wstring> times;
  };
  const Case cases[] = {
      {"a known row id takes only the new time",
       CMD_QUERY_SETTIMECAST,
       [](package& p) {
         p.WriteU32(1);
         p.WriteU32(1);
         p.WriteU32(50);
         p.WriteWStr(L"09:00");
       },
       {L"09:00"}},
      {"a change of row 0 changes nothing", CMD_MODIFY_CASTTIME, [](package& p) { p.WriteU32(0); }, {L"09:00"}},
      {"a change",
       CMD_MODIFY_CASTTIME,
       [](package& p) {
         p.WriteU32(1);
         p.WriteWStr(L"10:15");
       },
       {L"10:15"}},
      {"a refused add", CMD_ADD_CASTTIME, [](package& p) { p.WriteByte(0); }, {L"10:15"}},
      {"a delete",
       CMD_DELETE_CASTTIME,
       [](package& p) {
         p.WriteByte(1);
         p.WriteU32(1);
       },
       {}},
  };
  for (const Case& c : cases) {
    Deliver(c.command, c.body);
    EXPECT_EQ(Titles(*page->m_timeList), c.times) << c.what;
  }
  EXPECT_EQ(page->m_records.FindThemeById(31)->title, L"欢迎");
}

TEST_F(CastPageFlow, ADeletedThemeTakesItsTimesAlong) {
  Deliver(CMD_DELETE_TIMECAST, [](package& p) {
    p.WriteByte(1);
    p.WriteU32(31);
  });
  EXPECT_TRUE(page->m_timeList->Rows().empty());
  EXPECT_FALSE(page->m_records.FindThemeById(31));
}

// Before: the hours ran to "24", a time that is stored but never plays.
TEST_F(CastPageFlow, TheHoursOfATimeRunFromZeroToTwentyThree) {
  UIRefPtr<CTimeCastDlg> dialog(new CTimeCastDlg(L"添加定时广播", page, merix::tagTimeCastInfo(), 0));
  ASSERT_TRUE(dialog->Create(0, 0, CTimeCastDlg::kWidth, CTimeCastDlg::kHeight, L"添加定时广播", WS_POPUP, 0));
  const auto& hours = dialog->m_times->Rows().at(0).hour->GetList()->GetItems();
  ASSERT_EQ(hours.size(), 24u);
  EXPECT_EQ(hours.front().text, L"00");
  EXPECT_EQ(hours.back().text, L"23");
  EXPECT_EQ(dialog->m_times->Rows()[0].minute->GetList()->GetItems().size(), 60u);
  for (int i = 0; i < 6; ++i) dialog->m_times->OnAddClicked();
  EXPECT_EQ(dialog->m_times->Rows().size(), 6u);  // a seventh is refused
  dialog->m_times->OnDeleteClicked(2 + 12);
  dialog->m_times->OnAddClicked();
  EXPECT_EQ(dialog->m_times->Rows().back().id, 2);  // the smallest free id again
  ::DestroyWindow(dialog->m_hWnd);
}

// Before: a time added after others went to the end, in the dialog's answer and in the page's list.
TEST_F(CastPageFlow, TimesComeInOrderOfTheDayInTheAnswerAndInTheList) {
  UIRefPtr<CTimeCastDlg> dialog(new CTimeCastDlg(L"添加定时广播", page, merix::tagTimeCastInfo(), 0));
  ASSERT_TRUE(dialog->Create(0, 0, CTimeCastDlg::kWidth, CTimeCastDlg::kHeight, L"添加定时广播", WS_POPUP, 0));
  const std::pair<const wchar_t*, const wchar_t*> typed[] = {
      {L"21", L"05"}, {L"08", L"00"}, {L"12", L"30"}, {L"08", L"00"}};
  for (size_t i = 0; i < std::size(typed); ++i) {
    if (i > 0) dialog->m_times->OnAddClicked();
    dialog->m_times->Rows()[i].hour->SetText(typed[i].first);
    dialog->m_times->Rows()[i].minute->SetText(typed[i].second);
  }
  EXPECT_EQ(dialog->m_times->GetTimes(), L"08:00|12:30|21:05");  // the same time once
  ::DestroyWindow(dialog->m_hWnd);

  Deliver(CMD_ADD_CASTTIME, [](package& p) {  // a later row at an earlier time than the stored 08:00
    p.WriteByte(1);
    p.WriteU32(10);
    p.WriteU32(50);
    p.WriteWStr(L"07:30");
  });
  EXPECT_EQ(Titles(*page->m_timeList), (std::vector<std::wstring>{L"07:30", L"08:00"}));
}

// Before: the theme manager opened over the timed-broadcast dialog and the theme editor exactly
// over the manager, each hiding the one it came from; the editor of a new theme was titled
// "添加定时广播" like the dialog below it.
TEST_F(CastPageFlow, TheThemeDialogsOpenOffsetFromTheirOpenerAndTheEditorSaysWhatItAdds) {
  RECT timedRect{}, managerRect{}, editorRect{};
  std::wstring editorTitle;
  WhenShown(L"添加定时广播", [&](HWND timedWindow) {
    GetWindowRect(timedWindow, &timedRect);
    auto* timed = WindowObject<CTimeCastDlg>(timedWindow);
    WhenShown(L"管理主题", [&](HWND managerWindow) {
      GetWindowRect(managerWindow, &managerRect);
      auto* manager = WindowObject<CManagerThemeDlg>(managerWindow);
      WhenShown(L"新增主题", [&](HWND editorWindow) {
        GetWindowRect(editorWindow, &editorRect);
        auto* editor = WindowObject<CAddThemeDlg>(editorWindow);
        editorTitle = editor->Title();
        editor->OnCancel();
      });
      manager->OnNewTheme();
      manager->OnCancel();
    });
    timed->OnManageThemes();
    timed->OnCancel();
  });
  page->OnAddTimeCast();
  EXPECT_EQ(editorTitle, L"新增主题");
  EXPECT_EQ(managerRect.left - timedRect.left, CastDialog::kCascadeStep);
  EXPECT_EQ(managerRect.top - timedRect.top, CastDialog::kCascadeStep);
  EXPECT_EQ(editorRect.left - managerRect.left, CastDialog::kCascadeStep);
  EXPECT_EQ(editorRect.top - managerRect.top, CastDialog::kCascadeStep);
}

// Before: a new theme whose name existed was dropped without a word and the input was lost.
TEST_F(CastPageFlow, ANewThemeWithATakenNameSaysItExistsAndKeepsTheEditorWithItsInput) {
  std::wstring said, nameAfter;
  bool openAfter = false;
  WhenShown(L"新增主题", [&](HWND window) {
    auto* editor = WindowObject<CAddThemeDlg>(window);
    editor->m_nameEdit->SetText(L"NIGHT");
    editor->m_contentBox->Clear();
    editor->m_contentBox->InsertText(L"另一段");
    WhenShown(L"提示", [&](HWND box) {
      said = WindowObject<CMessageBoxDlg>(box)->GetMessageText();
      WindowObject<CMessageBoxDlg>(box)->OnOK();
    });
    editor->OnOK();
    openAfter = ::IsWindowVisible(window);
    nameAfter = editor->m_nameEdit->GetText();
    editor->OnCancel();
  });
  UIRefPtr<CManagerThemeDlg> manager(new CManagerThemeDlg(page));
  ASSERT_TRUE(manager->Create(0, 0, CManagerThemeDlg::kWidth, CManagerThemeDlg::kHeight, L"管理主题", WS_POPUP, 0));
  manager->OnNewTheme();
  EXPECT_EQ(said, L"主题添加失败，原因：已存在");
  EXPECT_TRUE(openAfter);
  EXPECT_EQ(nameAfter, L"NIGHT");
  ::DestroyWindow(manager->m_hWnd);
  Pump();
  EXPECT_TRUE(SentToService(CMD_ADD_TIMECAST_THEME).empty());
}

TEST_F(CastPageFlow, TheThemeManagerListsThemesAndFollowsTheirChanges) {
  UIRefPtr<CManagerThemeDlg> manager(new CManagerThemeDlg(page));
  ASSERT_TRUE(manager->Create(0, 0, CManagerThemeDlg::kWidth, CManagerThemeDlg::kHeight, L"管理主题", WS_POPUP, 0));
  EXPECT_EQ(page->m_hManagerThemeWnd, manager->m_hWnd);
  ASSERT_EQ(manager->m_list->Rows().size(), 2u);
  EXPECT_EQ(manager->m_list->Rows()[0].cells, (std::vector<std::wstring>{L"欢迎", L"系统自带", L""}));
  EXPECT_EQ(manager->m_list->Rows()[1].cells[1], L"文字合成");
  Answer(CMD_QUERY_TIMECAST, [](package& p) {  // what any later query of the page finds
    p.WriteU32(1);
    WriteTheme(p, 31, L"欢迎", L"欢迎光临", true);
  });
  Deliver(CMD_DELETE_TIMECAST, [](package& p) {
    p.WriteByte(1);
    p.WriteU32(50);
  });
  ASSERT_TRUE(PumpUntil([&] { return manager->m_list->Rows().size() == 1; }));
  ::DestroyWindow(manager->m_hWnd);
}

// The strip below either page opens the idle-seat dialog; what it sends goes the same way.
TEST_F(CastPageFlow, TheIdleSeatAnnouncementSendsTheMarkedSeatsAndItsStopFromEitherPage) {
  auto seat = [](const wchar_t* name, DWORD ipv4) {
    auto record = std::make_shared<tagHostInfo>();
    std::wcsncpy(record->name, name, 39);
    record->ipv4 = ipv4;
    return record;
  };
  context->idleSeats.Replace({seat(L"A02", 0x0500007F), seat(L"A01", 0x0400007F)});
  CastBottomPanel* const panels[] = {page->m_castPanel.get(), frame->m_mainView->m_callPage->m_castPanel.get()};
  size_t jobs = 0;
  for (int tab : {2, 1}) {
    frame->m_mainView->SwitchTab(tab);
    CastBottomPanel* panel = panels[2 - tab];
    ASSERT_NE(panel->m_idleSeatButton, nullptr);
    const UIRect button = panel->m_idleSeatButton->GetRectInWindow(), strip = panel->GetRectInWindow();
    EXPECT_EQ(button.x - strip.x, 590);
    EXPECT_EQ(button.y - strip.y, 30);
    EXPECT_EQ(button.width, 175);
    EXPECT_EQ(button.height, 55);
    std::vector<std::wstring> addresses;
    WhenShown(L"空机播报", [&](HWND window) {
      auto* dialog = WindowObject<CNullHostDlg>(window);
      addresses = Titles(*dialog->m_list, 2);
      for (CastBottomPanel* other : panels) other->OpenNullHostDlg();  // one at a time: returns at once
      dialog->OnSelectAll();
      dialog->OnCast();
      dialog->OnStop();
      dialog->OnCloseButton();
    });
    // A press apart from the last one: the same spot twice in a row would be a double-click.
    const UIRect screen = panel->m_idleSeatButton->GetScreenRect();
    win::InjectMouseMove(screen.x + (tab == 2 ? 40 : 130), screen.y + screen.height / 2);
    Pump();
    win::InjectMouseButton(win::MouseButton::Left, true);
    Pump();
    win::InjectMouseButton(win::MouseButton::Left, false);
    Pump();  // the release runs the dialog
    EXPECT_EQ(addresses, (std::vector<std::wstring>{L"127.0.0.4", L"127.0.0.5"}));
    jobs += 2;
    ASSERT_EQ(VoiceEndCommands(jobs), std::vector<DWORD>(jobs, CMD_NULLHOST_CAST));
    const auto sent = SentToVoiceEnd(CMD_NULLHOST_CAST);
    EXPECT_EQ(JsonText(ParseJsonBody(sent[jobs - 2]), "voice_host"), "A01 A02");
    EXPECT_TRUE(JsonBool(ParseJsonBody(sent[jobs - 2]), "bPlay"));
    EXPECT_FALSE(JsonBool(ParseJsonBody(sent[jobs - 1]), "bPlay"));
    context->throttle = CastThrottle(0);  // the next page's play is not held back
  }
}

}  // namespace
