/*
 * Checks which timed broadcasts reach the voice end, and when. A test adds times through the
 * console, moves the clock with SetLocalTime or ClockAdvance and calls CheckTimeCasts itself.
 * Fired() then waits for the jobs and reads their voice ids from what the fake voice end received.
 * The fixture starts the clock at 03:17:20, so the times used here lie just ahead of it.
 */
#include "voice_sev_fixture.h"

#include <net/protocol/voice_commands.h>
#include <server/db/extrapp_db.h>

namespace {

class TimeCastTest : public VoiceSevTest {
 protected:
  // The voice end has to register after each start of the service, which the base class has just
  // made, before jobs can be sent to it.
  void SetUp() override {
    VoiceSevTest::SetUp();
    CallBare(kVoiceEnd, CMD_VOICEEND_HELLO);
  }
  void AddTime(int voiceid, const std::string& time) {
    const loopback::Bytes reply = CallJson(
        kConsole, CMD_ADD_CASTTIME, "{\"voice_id\":" + std::to_string(voiceid) + ",\"voice_time\":\"" + time + "\"}");
    ASSERT_EQ(reply[40], 1);
  }
  // The voice ids of the timed-broadcast jobs the voice end got so far.
  std::vector<DWORD> Fired() {
    EXPECT_TRUE(sev->WaitForVoiceEndJobs(5000));
    std::vector<DWORD> ids;
    for (const loopback::Bytes& job : voiceEnd.Packages()) {
      EXPECT_EQ(loopback::U32At(job, 8), CMD_PLAY_TIMECAST);
      const std::string json = loopback::NarrowAt(job, 40);
      const auto at = json.find("\"voice_id\":");
      // The key with its quotes and colon is 11 characters long; stoul stops at the comma behind
      // the number.
      ids.push_back(static_cast<DWORD>(std::stoul(json.substr(at + 11))));
    }
    return ids;
  }
};

TEST_F(TimeCastTest, TimeFiresOnceInItsMinuteAndAgainNextDay) {
  AddTime(31, "03:18");
  SetLocalTime(3, 18, 1);
  sev->CheckTimeCasts();
  sev->CheckTimeCasts();
  ASSERT_EQ(Fired(), std::vector<DWORD>{31});
  EXPECT_EQ(loopback::NarrowAt(voiceEnd.Packages()[0], 40),
            "{\"voice_bg\":\"" + gbk(L"神秘园之歌") + "\",\"voice_content\":\"" +
                gbk(L"尊敬的顾客朋友，欢迎来到本网吧上网，如需服务请呼叫网管。如果对本网吧有什么意见或建议，请使用网吧"
                    L"留言板。祝您上网愉快！") +
                "\",\"voice_id\":31,\"voice_pre\":\"" + gbk(L"叮咚") + "\",\"voice_sys\":true,\"voice_theme\":\"" +
                gbk(L"欢迎") + "\",\"voice_time\":0,\"voice_type\":1,\"voice_volume\":100}\n");
  EXPECT_NE(Log().find("定时广播产生：voiceid=31,time=03:18"), std::string::npos);

  // Exactly one day on, it is 03:18:01 again and the same entry is due once more.
  ClockAdvance(24LL * 3600 * 1000);
  sev->CheckTimeCasts();
  EXPECT_EQ(Fired(), (std::vector<DWORD>{31, 31}));
}

// The order is that of the time rows, not of the voice ids: 35 was added before 33 and fires
// first. Its two rows for 03:19 make one job, and 34 is not due until 03:20.
TEST_F(TimeCastTest, EntriesOfOneMinuteFireInIdOrderOncePerTheme) {
  AddTime(35, "03:19");
  AddTime(35, "01:00|03:19");
  AddTime(33, "02:00|03:19");
  AddTime(34, "03:20");
  SetLocalTime(3, 19, 30);
  sev->CheckTimeCasts();
  EXPECT_EQ(Fired(), (std::vector<DWORD>{35, 33}));
}

TEST_F(TimeCastTest, AnAddedTimeIsLoadedAloneWithoutReadingTheTableAgain) {
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  ASSERT_TRUE(db.ExecAllInTransaction({{"INSERT INTO main.tTimeCast('voiceid','time') VALUES(34,'03:18');", {}}}));
  AddTime(31, "03:18");
  SetLocalTime(3, 18, 1);
  sev->CheckTimeCasts();
  EXPECT_EQ(Fired(), std::vector<DWORD>{31});  // the row written past the service waits for the next start
}

TEST_F(TimeCastTest, NothingFiresWhenSwitchedOffOrDeleted) {
  AddTime(36, "03:21");
  CallJson(kConsole, CMD_DELETE_TIMECAST, "{\"voice_id\":36}");
  AddTime(37, "03:21");
  CallJson(kConsole, CMD_SAVE_SYSSET, "{\"starttimecast\":false}");
  SetLocalTime(3, 21, 0);
  sev->CheckTimeCasts();
  // Switched on again only after the check at 03:21, so that check ran with broadcasts off.
  CallJson(kConsole, CMD_SAVE_SYSSET, "{\"starttimecast\":true}");
  SetLocalTime(0, 0, 10);  // "24:00" is no clock time
  sev->CheckTimeCasts();
  EXPECT_TRUE(Fired().empty());
}

// The theme changes after its time was added, so the job must carry the content as it is when the
// time fires.
TEST_F(TimeCastTest, ChangedThemePlaysItsNewContent) {
  AddTime(38, "03:22");
  CallJson(kConsole, CMD_MODIFY_TIMECAST_THEME,
           "{\"voice_id\":38,\"voice_theme\":\"T\",\"voice_content\":\"new words\",\"voice_sys\":false}");
  SetLocalTime(3, 22, 0);
  sev->CheckTimeCasts();
  ASSERT_TRUE(sev->WaitForVoiceEndJobs(5000));
  ASSERT_EQ(voiceEnd.Packages().size(), 1u);
  const std::string json = loopback::NarrowAt(voiceEnd.Packages()[0], 40);
  EXPECT_NE(json.find("\"voice_content\":\"new words\""), std::string::npos);
  EXPECT_NE(json.find("\"voice_sys\":false"), std::string::npos);
}

}  // namespace
