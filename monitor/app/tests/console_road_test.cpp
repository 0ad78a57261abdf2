// The seat-call road through real processes: a scripted seat on 127.0.0.4 calls and chats, the
// desk answers from the chat window.
#include "console_road.h"

#include <net/text_conv.h>
#include <net/json/json_body.h>

#include <sstream>
#include <utility>

namespace {

// The desk's chat reply as the seat gets it, acknowledged as the seat does.
void TakeChatReply(ScriptedSeat& seat, Json::Value& json) {
  std::vector<BYTE> reply = seat.Receive(30);  // typed, sent and relayed by busy programs
  ASSERT_GE(reply.size(), PACKAGE_HEADER_SIZE + 5u);
  EXPECT_EQ(U32At(reply, 8), 0xA011u);
  seat.Acknowledge(reply);
  package reader(reply.data(), static_cast<DWORD>(reply.size()));
  auto body = std::make_unique<char[]>(65536);
  reader.ReadStr65535(body.get());
  json = ParseJsonBody(body.get());
}

TEST_F(ConsoleRoad, ASeatsCallsAndChatReachTheDeskAndTheDesksReplyReachesTheSeat) {
  ScriptedSeat seat(voicePort);
  ASSERT_TRUE(seat.Connected());
  ASSERT_FALSE(seat.Ask(0xA013, "A01").empty());
  const std::string call = Ansi(L"{\"create_time\":1,\"host_name\":\"A01\",\"txt\":\"呼叫网管\"}");
  ASSERT_FALSE(seat.Ask(0xA00D, call).empty());
  ASSERT_FALSE(seat.Ask(0xA00D, call).empty());  // within the call interval: answered, not relayed
  ASSERT_FALSE(seat.Ask(0xA012, "{\"msg_host\":\"A01\",\"msg_time\":1,\"msg_txt\":\"hello\"}").empty());

  const std::string row = "row=A01号机|2|";
  ASSERT_TRUE(Eventually([&] {
    const std::string state = State();
    return state.find(row) != std::string::npos && state.find("|[hello]") != std::string::npos &&
           state.find("badge=1\n") != std::string::npos && state.find("alert=shown 1") != std::string::npos;
  })) << State();

  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  // The state says "shown" once the alert asked for its window; the display maps it a moment later.
  Window alert = 0;
  ASSERT_TRUE(Eventually([&] { return (alert = desk->Find("QelvoOrvessa ")) != 0; }));
  // The alert slides up from below the screen's edge, 5 px at a time; a point below the edge lands
  // on the edge, above the link, and a busy console can hold a step long enough to pass for a stop.
  // So it is clicked once all of it is on the screen and it stands still.
  int lastTop = -1;
  ASSERT_TRUE(Eventually([&] {
    const int top = desk->Top(alert);
    return top + desk->Size(alert).second <= desk->ScreenHeight() && std::exchange(lastTop, top) == top;
  }));
  desk->Click(alert, 120, 90);  // "立即查看详情": the frame shows the seat-call page
  ASSERT_TRUE(Eventually([&] { return State().find("page=1\n") != std::string::npos; }));
  desk->Click(frame, 70, 62 + 50 + 12, 2);
  Window chat = 0;
  ASSERT_TRUE(Eventually([&] { return (chat = desk->Find("A01")) != 0; })) << State() << Log();
  desk->Click(chat, 400, 438 + 15);  // the input, at the end of the standard reply
  desk->Key(XK_End);
  desk->Type(" ok");
  desk->Key(XK_Return);

  Json::Value json;
  ASSERT_NO_FATAL_FAILURE(TakeChatReply(seat, json));
  EXPECT_EQ(JsonText(json, "msg_host"), "A01");
  EXPECT_EQ(JsonText(json, "msg_ip"), std::to_string(kSeatIp));
  EXPECT_EQ(JsonText(json, "msg_txt"), Ansi(L"您的请求服务台已经收到，网管马上过去将竭诚为你服务！ ok"));
  EXPECT_GT(JsonInt(json, "msg_time"), 0);

  EXPECT_TRUE(Eventually([&] {
    const std::string state = State();
    return state.find("|【已回复】\n") != std::string::npos && state.find("badge=0\n") != std::string::npos;
  })) << State();
  // Hidden by its close button, the console comes back when it is started a second time; the
  // second start ends.
  desk->Click(frame, 800 - 5 - 8, 3 + 8);
  ASSERT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") == 0; }));
  EXPECT_EQ(RunToEnd(bin + "tolvanemonitor"), 0);
  EXPECT_TRUE(Eventually([&] { return desk->Find("QelvoOrvessa") != 0; }));
}

TEST_F(ConsoleRoad, TheDesksReplyToASeatsRowReachesThatSeatAloneWhenAnotherTakesItsName) {
  ScriptedSeat seat(voicePort);                  // A07 on 127.0.0.4
  ScriptedSeat impostor(voicePort, 0x0500007F);  // 127.0.0.5, calling itself A07 too
  ASSERT_TRUE(seat.Connected() && impostor.Connected());
  ASSERT_FALSE(seat.Ask(0xA013, "A07").empty());
  ASSERT_FALSE(impostor.Ask(0xA013, "A07").empty());
  // The impostor speaks first: a console keyed by names would give it the row of A07.
  ASSERT_FALSE(impostor.Ask(0xA012, "{\"msg_host\":\"A07\",\"msg_time\":1,\"msg_txt\":\"me\"}").empty());
  ASSERT_FALSE(seat.Ask(0xA00D, Ansi(L"{\"create_time\":1,\"host_name\":\"A07\",\"txt\":\"呼叫网管\"}")).empty());

  // Two rows of one name: the seat's shows its call, the impostor's its message.
  int seatRow = -1;
  ASSERT_TRUE(Eventually([&] {
    std::istringstream state(State());
    std::vector<std::string> rows;
    for (std::string line; std::getline(state, line);)
      if (line.rfind("row=", 0) == 0) rows.push_back(line);
    if (rows.size() != 2) return false;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind("row=A07号机|1|", 0) == 0 && rows[i].find("|[呼叫网管]") != std::string::npos)
        seatRow = static_cast<int>(i);
    return seatRow >= 0;
  })) << State();

  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  desk->Click(frame, 240, 42);  // the second tab, "呼叫管理"
  ASSERT_TRUE(Eventually([&] { return State().find("page=1\n") != std::string::npos; }));
  // A chat opens only once the desk has the service's settings, which allow it.
  ASSERT_TRUE(Eventually([&] { return State().find("\"arrowtalk\":true") != std::string::npos; })) << State();
  desk->Click(frame, 70, 62 + 50 + 12 + 24 * seatRow, 2);
  Window chat = 0;
  ASSERT_TRUE(Eventually([&] { return (chat = desk->Find("A07")) != 0; })) << State() << Log();
  desk->Click(chat, 400, 438 + 15);
  desk->Key(XK_Return);  // the standard reply

  Json::Value json;
  ASSERT_NO_FATAL_FAILURE(TakeChatReply(seat, json));
  EXPECT_EQ(JsonText(json, "msg_ip"), std::to_string(kSeatIp));
  // The service forwards before it answers the desk: had it gone to the impostor, it would be there.
  EXPECT_TRUE(impostor.Receive(2).empty());
  EXPECT_TRUE(Eventually([&] { return State().find("badge=1\n") != std::string::npos; })) << State();
}

}  // namespace
