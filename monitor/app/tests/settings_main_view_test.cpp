// The settings dialog from the main view's "设置" button, over a fake voice service: one dialog at
// a time, a save leaves as 0xA023, and the voice link keeps working while the dialog or its
// message box is open, its replies applied on the window thread.
#include "console_fixture.h"

#include <shell/main_view.h>
#include <settings/settings_dlg.h>

#include <monitor/net_work.h>
#include <net/json/json_body.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>
#include <ui/message_box.h>

#include <mutex>

namespace {

MonitorOptions StoredOptions() {
  MonitorOptions options;
  options.sounds = {L"叮咚", L"神秘园之歌", L"叮咚", L"普通话-小燕"};
  options.arrowtalk = true;
  options.callinterval = 30;
  options.volume = 46;
  return options;
}

class SettingsMainViewTest : public AnsweredFrameFixture {
 protected:
  void BeforeOpen() override { context->options.Replace(StoredOptions()); }

  // 0xA022 gets the settings the service holds; anything else a bare reply.
  std::vector<BYTE> Answer(const std::vector<BYTE>& request) override {
    return ReplyTo(request, [&](package& p) {
      if (U32At(request, 8) != CMD_QUERY_SYSSET) return;
      std::lock_guard hold(m_servedLock);
      p.WriteU32(1);
      p.WriteStr(m_served.c_str());
    });
  }

  void Serve(const MonitorOptions& options) {
    std::lock_guard hold(m_servedLock);
    BuildSettingsJson(options, m_served);
  }

  // Runs the dialog from the button; the step runs inside its modal loop.
  void ClickSettings(std::function<void(SystemSetDlg&)> step) {
    During([this, step = std::move(step)] {
      ASSERT_TRUE(view->m_settingsDialog);
      step(*view->m_settingsDialog);
    });
    view->m_settingsButton->OnLButtonDown(5, 5);
    view->m_settingsButton->OnLButtonUp(5, 5);
  }

  Json::Value SavedJson() {
    std::vector<BYTE> saved;
    EXPECT_TRUE(PumpUntil([&] {
      for (auto& p : voice->WaitFor(0))
        if (U32At(p, 8) == CMD_SAVE_SYSSET) saved = p;
      return !saved.empty();
    }));
    if (saved.empty()) return {};
    package reader(saved.data(), static_cast<DWORD>(saved.size()));
    auto body = std::make_unique<char[]>(65536);
    reader.ReadStr65535(body.get());
    return ParseJsonBody(body.get());
  }

 private:
  std::mutex m_servedLock;
  std::string m_served;
};

TEST_F(SettingsMainViewTest, TheButtonRunsOneCentredDialogAndItsSaveSendsTheOptions) {
  HWND shown = nullptr;
  ClickSettings([&](SystemSetDlg& dialog) {
    shown = dialog.m_hWnd;
    RECT r{};
    GetWindowRect(shown, &r);
    const UIRect over = view->GetScreenRect();
    EXPECT_EQ(r.left, over.x + (over.width - 420) / 2);
    EXPECT_EQ(r.top, over.y + (over.height - 350) / 2);
    EXPECT_EQ(r.right - r.left, 420);
    view->OnSettingsClick();  // a second click while it runs does nothing
    EXPECT_EQ(view->m_settingsDialog.get(), &dialog);
    dialog.m_list->m_seats->m_interval->SetText(L"10");
    dialog.m_list->m_seats->m_arrowTalk->OnLButtonDown(5, 5);
    dialog.m_list->m_seats->m_arrowTalk->OnLButtonUp(5, 5);
    dialog.OnSave();
  });
  EXPECT_FALSE(view->m_settingsDialog);
  EXPECT_FALSE(IsWindow(shown));
  const Json::Value saved = SavedJson();
  EXPECT_EQ(JsonInt(saved, "callinterval"), 10);
  EXPECT_FALSE(JsonBool(saved, "arrowtalk"));
  EXPECT_EQ(JsonInt(saved, "volume"), 46);
  EXPECT_EQ(JsonText(saved, "voicetype"), Ansi(L"普通话-小燕"));
}

TEST_F(SettingsMainViewTest, AnEmptyIntervalIsSentAsZeroAndComesBackFromTheServiceAsThirty) {
  ClickSettings([](SystemSetDlg& dialog) {
    dialog.m_list->m_seats->m_interval->SetText(L"");
    dialog.OnSave();
  });
  EXPECT_EQ(JsonInt(SavedJson(), "callinterval"), 0);
  MonitorOptions stored = StoredOptions();
  stored.callinterval = 0;
  Serve(stored);
  CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
  ASSERT_TRUE(PumpUntil([&] { return context->options.Snapshot().callinterval == 30; }));
  std::wstring interval;
  ClickSettings([&](SystemSetDlg& dialog) {
    interval = dialog.m_list->m_seats->m_interval->GetText();
    dialog.OnCancel();
  });
  EXPECT_EQ(interval, L"30");
}

// A settings poll sent just before a save is answered with the old options after it: they do not
// come back over what was saved. Once the service shows the save, its replies count again; a save
// the service never shows stops counting after ten seconds.
TEST_F(SettingsMainViewTest, AReplyFromBeforeASaveDoesNotPutTheOldOptionsBack) {
  Serve(StoredOptions());  // the service has not taken the save yet
  ClickSettings([](SystemSetDlg& dialog) {
    dialog.m_list->m_seats->m_interval->SetText(L"10");
    dialog.OnSave();
  });
  ASSERT_EQ(JsonInt(SavedJson(), "callinterval"), 10);
  // One poll, then the interval the console holds once its reply was handled: the link sends one
  // request at a time, so the reply reached the window thread before the next request left.
  auto pollAndWait = [&](int interval) {
    const size_t before = voice->WaitFor(0).size();
    CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
    CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_TEXTVOICE));
    EXPECT_TRUE(PumpUntil([&] { return voice->WaitFor(0).size() >= before + 2; }));
    Pump();
    return context->options.Snapshot().callinterval == interval;
  };
  EXPECT_TRUE(pollAndWait(10)) << "the old options came back";

  MonitorOptions saved = StoredOptions();
  saved.callinterval = 10;
  Serve(saved);
  EXPECT_TRUE(pollAndWait(10));
  MonitorOptions elsewhere = StoredOptions();
  elsewhere.callinterval = 55;  // another console saved since
  Serve(elsewhere);
  ASSERT_TRUE(PumpUntil([&] {
    CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
    return context->options.Snapshot().callinterval == 55;
  }));

  ClickSettings([](SystemSetDlg& dialog) {
    dialog.m_list->m_seats->m_interval->SetText(L"20");
    dialog.OnSave();
  });
  EXPECT_TRUE(pollAndWait(20));
  ClockAdvance(10000);
  ASSERT_TRUE(PumpUntil([&] {
    CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
    return context->options.Snapshot().callinterval == 55;
  })) << "a save the service never showed is given up";
  ClockAdvance(-10000);
}

// The dialog and its message box run nested loops on the window thread: the voice link's worker
// goes on sending, and its replies are applied there meanwhile.
TEST_F(SettingsMainViewTest, TheVoiceLinkGoesOnWhileTheDialogsMessageBoxIsOpen) {
  MonitorOptions stored = StoredOptions();
  stored.callinterval = 77;
  Serve(stored);
  std::wstring message;
  bool applied = false;
  ClickSettings([&](SystemSetDlg& dialog) {
    dialog.m_list->m_sounds->m_combos[0]->SetText(L"请选择");
    During([&] {
      HWND box = FindWindowW(nullptr, L"提示");
      ASSERT_NE(box, nullptr);
      CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_SYSSET));
      applied = PumpUntil([&] { return context->options.Snapshot().callinterval == 77; });
      auto* shown = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box));
      message = shown->GetMessageText();
      shown->OnOK();
    });
    dialog.OnSave();
    dialog.OnCancel();
  });
  EXPECT_EQ(message, L"请选择常用广播前缀音音乐");
  EXPECT_TRUE(applied);
}

}  // namespace
