// What the links' workers make of the voice service's replies and the voice end's answers: a
// list reply of any size leaves the console as many records as it keeps or one honest reply
// holds, and nothing the voice end answers reaches the service's reader.
#include "cast_page_fixture.h"

#include <shell/console_messages.h>
#include <shell/main_view.h>
#include <replies/service_reply.h>

#include <monitor/list_cut.h>
#include <monitor/net_work_for_voice.h>
#include <net/protocol/voice_commands.h>
#include <ui/frame.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

// A reply of rows rows, each written by row, in a buffer as large as they need.
std::vector<BYTE> ListReply(DWORD command, DWORD rows, const std::function<void(package&, DWORD)>& row) {
  std::vector<BYTE> bytes(16u << 20);
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), command, 0);
  p.WriteU32(rows);
  for (DWORD i = 0; i < rows; ++i) row(p, i);
  bytes.resize(p.Length());
  return bytes;
}

struct ListCase {
  const char* name;
  DWORD command;
  std::function<void(package&, DWORD)> row;
  size_t rowBytes;  // each row's size on the wire
  std::function<size_t(const ServiceReply&)> kept;
  size_t mostKept;  // 0: as many as start within the service's package, up to the console's bound
};

TEST(ServiceReplies, AListOfAnySizeKeepsAtMostWhatTheConsoleKeepsOrOneReplyHolds) {
  const ListCase cases[] = {
      {"text voices", CMD_QUERY_TEXTVOICE,
       [](package& p, DWORD i) {
         p.WriteU32(i + 1);
         p.WriteWStr(L"请网管到服务台");
         p.WriteWStr(L"");
         p.WriteU32(0);
       },
       4 + 4 + 14 + 2 + 4 + 2 + 4, [](const ServiceReply& r) { return r.textVoices.size(); },
       TextVoiceTable::kMaxEntries},
      {"common broadcasts", CMD_QUERY_NOMALCAST, [](package& p, DWORD i) { WriteNomalCast(p, i, L"", L"", false); }, 24,
       [](const ServiceReply& r) { return r.nomalCasts.size(); }, 0},
      {"themes", CMD_QUERY_TIMECAST, [](package& p, DWORD i) { WriteTheme(p, i, L"", L"", false); }, 30,
       [](const ServiceReply& r) { return r.themes.size(); }, 0},
      {"time rows", CMD_QUERY_SETTIMECAST,
       [](package& p, DWORD i) {
         p.WriteU32(i);
         p.WriteU32(1);
         p.WriteWStr(L"");
       },
       14, [](const ServiceReply& r) { return r.timeRows.size(); }, 0},
      {"seats gone", CMD_QUERY_OFFLINE_CLIENTS, [](package& p, DWORD i) { p.WriteU32(i + 1); }, 4,
       [](const ServiceReply& r) { return r.offlineSeats.size(); }, 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD rows = static_cast<DWORD>((4u << 20) / c.rowBytes);  // a 4 MB reply
    std::vector<BYTE> bytes = ListReply(c.command, rows, c.row);
    package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
    const std::optional<ServiceReply> reply = ReadServiceReply(reader);
    ASSERT_TRUE(reply);
    const size_t fitting = (kListReplyBytes - PACKAGE_HEADER_SIZE - 4 + c.rowBytes - 1) / c.rowBytes;
    EXPECT_EQ(c.kept(*reply), c.mostKept ? c.mostKept : std::min<size_t>(fitting, kMostListRows));
    EXPECT_TRUE(reply->bytes.empty());  // read, not carried
  }
}

TEST(ServiceReplies, AnOtherPackageLongerThanTheServiceWritesIsDropped) {
  std::vector<BYTE> bytes(2 * PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), CMD_QUERY_SYSSET, 0);
  p.WriteU32(1);
  p.WriteStr(std::string(PACKAGE_BUFFER_SIZE, ' ').c_str());
  package reader(bytes.data(), p.Length());
  EXPECT_FALSE(ReadServiceReply(reader));

  std::vector<BYTE> small(PACKAGE_BUFFER_SIZE);
  p.Init(small.data(), CMD_QUERY_SYSSET, 0);
  p.WriteU32(1);
  p.WriteStr("{}");
  package fits(small.data(), p.Length());
  const auto kept = ReadServiceReply(fits);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes.size(), p.Length());
}

// The voice end answers the console's jobs as the service would answer a seat's call and a
// settings query: the console must take neither.
class VoiceEndAnswers : public ConsoleFrameFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    voiceEnd = std::make_unique<loopback::RecordingPeer>(
        "127.0.0.1", 0, [this](const loopback::Bytes& request) { return Answer(U32At(request, 12), answered++); });
    context->ports.voiceEnd = voiceEnd->Port();
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    frame->m_mainView->SetVoiceEndState(true, 0x0100007F);
  }
  void TearDown() override {
    ConsoleFrameFixture::TearDown();
    voiceEnd.reset();
  }

  static loopback::Bytes Answer(DWORD sequence, int index) {
    if (index == 0)
      return SeatPush(CMD_CALLADMIN, 0x0400007F, "{\"host_name\":\"A01\",\"txt\":\"call\",\"create_time\":1}");
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package p;
    p.Init(bytes.data(), index == 1 ? CMD_QUERY_SYSSET : CMD_NULLHOST_CAST, sequence);
    if (index == 1) {
      p.WriteU32(1);
      p.WriteStr("{\"callinterval\":77,\"arrowtalk\":false}");
    }
    bytes.resize(p.Length());
    return bytes;
  }

  std::atomic<int> answered{0};
  std::unique_ptr<loopback::RecordingPeer> voiceEnd;
};

TEST_F(VoiceEndAnswers, ACallOrSettingsAnswerFromTheVoiceEndChangesNothing) {
  for (int i = 0; i < 3; ++i) frame->m_mainView->OnCastRequest(REQ_NULLHOST_CAST, L"", L"", L"");
  // The link hands an answer on before it sends the next job: once the third job is there, the
  // first two answers have been handed on, and the window takes whatever they left.
  ASSERT_EQ(voiceEnd->WaitFor(3).size(), 3u);
  frame->m_mainView->DrainInbox();
  Pump();
  EXPECT_TRUE(frame->m_mainView->m_callPage->m_records.Empty());
  EXPECT_EQ(frame->m_mainView->m_callPage->CountUnreplied(), 0);
  EXPECT_NE(context->options.Snapshot().callinterval, 77);
  EXPECT_TRUE(context->options.Snapshot().arrowtalk);
}

}  // namespace
