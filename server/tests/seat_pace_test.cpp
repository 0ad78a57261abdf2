// The pace of one seat address's calls and chat messages: a call within the interval since the
// address's last call that went out is held back, chat messages past a burst of ten and then one a
// second are; addresses are counted apart, the least recently seen forgotten past the bound, and
// each held-back address is logged once a minute.
#include <server/voice/seat_pace.h>

#include <server/db/extrapp_db.h>
#include <server/voice/voice_settings_store.h>

#include <net/testing/log_file.h>

#include <merix/log.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

namespace {

using merix::SeatPace;

struct Call {
  DWORD ip;
  DWORD time;
  bool goesOut;
};
struct CallCase {
  const char* name;
  DWORD interval;
  std::vector<Call> calls;
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class CallIntervalCases : public testing::TestWithParam<CallCase> {};

TEST_P(CallIntervalCases, HoldsBackCallsWithinTheInterval) {
  SeatPace pace(16);
  for (const Call& call : GetParam().calls)
    EXPECT_EQ(pace.CallGoesOut(call.ip, call.time, GetParam().interval), call.goesOut) << "at " << call.time;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallIntervalCases,
    testing::Values(
        // A second of grace: the seat counts its wait from its own send.
        CallCase{"within the interval", 30, {{1, 100, true}, {1, 101, false}, {1, 128, false}, {1, 129, true}}},
        CallCase{"held back calls do not start it again", 30, {{1, 100, true}, {1, 120, false}, {1, 129, true}}},
        CallCase{"after a call that went out it starts again", 30, {{1, 100, true}, {1, 129, true}, {1, 130, false}}},
        CallCase{"each address has its own", 30, {{1, 100, true}, {2, 101, true}, {1, 102, false}, {2, 102, false}}},
        CallCase{"one second holds nothing back", 1, {{1, 100, true}, {1, 100, true}}},
        CallCase{"a clock set back lets the call through", 30, {{1, 100, true}, {1, 50, true}, {1, 51, false}}}));

struct ChatRun {
  DWORD ip;
  DWORD time;
  int messages;
  int goOut;
};
struct ChatCase {
  const char* name;
  std::vector<ChatRun> runs;
};

void PrintTo(const ChatCase& c, std::ostream* out) { *out << c.name; }

class ChatRateCases : public testing::TestWithParam<ChatCase> {};

TEST_P(ChatRateCases, LetsABurstOfTenThenOneASecondOut) {
  SeatPace pace(16);
  for (const ChatRun& run : GetParam().runs) {
    int out = 0;
    for (int i = 0; i < run.messages; ++i) out += pace.ChatGoesOut(run.ip, run.time) ? 1 : 0;
    EXPECT_EQ(out, run.goOut) << run.messages << " from " << run.ip << " at " << run.time;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chats, ChatRateCases,
    testing::Values(ChatCase{"a burst of ten", {{1, 100, 12, 10}}},
                    ChatCase{"then one a second", {{1, 100, 10, 10}, {1, 101, 2, 1}, {1, 104, 5, 3}}},
                    ChatCase{"the allowance fills up to ten", {{1, 100, 10, 10}, {1, 5000, 12, 10}}},
                    ChatCase{"each address has its own", {{1, 100, 11, 10}, {2, 100, 11, 10}}},
                    ChatCase{"a clock set back counts from there", {{1, 100, 10, 10}, {1, 50, 1, 0}, {1, 51, 1, 1}}}));

// Past the bound the address seen longest ago is forgotten: its interval and its burst start anew.
TEST(SeatPace, KeepsTheBoundOfAddressesForgettingTheLeastRecentlySeen) {
  for (const DWORD others : {15u, 16u}) {
    SCOPED_TRACE(others);
    SeatPace pace(16);
    ASSERT_TRUE(pace.CallGoesOut(1, 100, 30));
    ASSERT_TRUE(pace.ChatGoesOut(1, 100));
    for (DWORD ip = 2; ip < 2 + others; ++ip) {
      ASSERT_TRUE(pace.CallGoesOut(ip, 100, 30));
      ASSERT_TRUE(pace.ChatGoesOut(ip, 100));
    }
    EXPECT_EQ(pace.CallGoesOut(1, 100, 30), others == 16);
    int out = 0;
    for (int i = 0; i < 10; ++i) out += pace.ChatGoesOut(1, 100) ? 1 : 0;
    EXPECT_EQ(out, others == 16 ? 10 : 9);
  }
}

TEST(SeatPace, LogsEachHeldBackAddressOnceAMinute) {
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"tolvanesev");
  const DWORD seat = inet_addr("10.0.0.1"), other = inet_addr("10.0.0.2");
  SeatPace pace(16);
  // Minute 100 begins at second 6000.
  pace.CallGoesOut(seat, 6000, 120);
  for (const DWORD time : {6001u, 6059u, 6060u}) pace.CallGoesOut(seat, time, 120);
  for (const DWORD time : {6000u, 6059u, 6060u})
    for (int i = 0; i < 11; ++i) pace.ChatGoesOut(seat, time);
  for (int i = 0; i < 11; ++i) pace.ChatGoesOut(other, 6000);
  AfxLogClose(&log);
  const std::string text = ReadLogFile(home, "tolvanesev");
  SCOPED_TRACE(text);
  EXPECT_EQ(Occurrences(text, "calls from 10.0.0.1 within the call interval (120 s) are answered, not relayed"), 2);
  EXPECT_EQ(Occurrences(text, "chat messages from 10.0.0.1 past 10 at once and one a second are answered"), 2);
  EXPECT_EQ(Occurrences(text, "chat messages from 10.0.0.2 past 10"), 1);
}

// The seats read an interval below one second or above an hour as 30 s; so does the service.
TEST(SeatCallInterval, IsTheSettingAsTheSeatsReadIt) {
  merix::ExtrappDb db;
  merix::VoiceSettingsStore settings(db);
  const struct {
    int setting;
    DWORD interval;
  } cases[] = {{30, 30}, {45, 45}, {1, 1}, {3600, 3600}, {0, 30}, {-4, 30}, {3601, 30}, {2147483647, 30}};
  for (const auto& c : cases) {
    MonitorOptions options;
    options.callinterval = c.setting;
    settings.UpdateSysSet(options, false);
    EXPECT_EQ(settings.SeatCallInterval(), c.interval) << c.setting;
  }
}

}  // namespace
