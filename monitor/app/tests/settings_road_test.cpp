// The settings road through real processes: the desk sets a call interval of 10 and chat off in
// the settings dialog and saves; a scripted seat's settings replies turn to the saved values.
#include "console_road.h"

#include <net/text_conv.h>

namespace {

// The JSON text of a seat's settings reply, or empty.
std::string SettingsText(const std::vector<BYTE>& reply) {
  if (reply.size() <= PACKAGE_HEADER_SIZE) return {};
  package reader(const_cast<BYTE*>(reply.data()), static_cast<DWORD>(reply.size()));
  auto body = std::make_unique<char[]>(65536);
  reader.ReadStr65535(body.get());
  return body.get();
}

TEST_F(ConsoleRoad, SettingsSavedInTheDialogReachTheSeatsSettingsReply) {
  ScriptedSeat seat(voicePort);
  ASSERT_TRUE(seat.Connected());
  const std::string before = "{\"arrowtalk\":true,\"timeinterval\":30}\n";
  const std::string after = "{\"arrowtalk\":false,\"timeinterval\":10}\n";
  ASSERT_EQ(SettingsText(seat.Ask(0xA020, "")), before);
  // The dialog opens on what the voice service holds, once the console has fetched it.
  ASSERT_TRUE(Eventually([&] { return State().find("\"voicetype\":\"普通话-小燕\"") != std::string::npos; }))
      << State();

  const Window frame = desk->Find("QelvoOrvessa");
  ASSERT_NE(frame, 0u);
  desk->Click(frame, 800 - 56 - 16, 3 + 8);  // "设置"
  Window dialog = 0;
  ASSERT_TRUE(Eventually([&] { return (dialog = desk->Find("系统设置")) != 0; })) << Log();
  desk->Click(dialog, 42, 62 + 20);            // "客户端设置": the seats page on top
  desk->Click(dialog, 85 + 90 + 35, 22 + 92);  // the interval, at the end of its text
  desk->Key(XK_End);
  for (int i = 0; i < 4; ++i) desk->Key(XK_BackSpace);
  desk->Type("10");
  desk->Click(dialog, 85 + 20 + 8, 22 + 110 + 12);  // "允许客户主动与服务台发起对话" off
  desk->Click(dialog, 140 + 36, 320 + 12);          // "保存"
  ASSERT_TRUE(Eventually([&] { return desk->Find("系统设置") == 0; })) << Log();

  // The save travels the console's queue to the service: until it is stored a seat sees the old
  // values, never anything else.
  std::string seen;
  EXPECT_TRUE(Eventually([&] {
    seen = SettingsText(seat.Ask(0xA020, ""));
    return seen != before;
  }));
  EXPECT_EQ(seen, after);
  EXPECT_TRUE(Eventually([&] {
    const std::string state = State();
    return state.find("\"callinterval\":10") != std::string::npos &&
           state.find("\"arrowtalk\":false") != std::string::npos;
  })) << State();
  EXPECT_NE(State().find("\"volume\":100"), std::string::npos);  // the service's volume, unchanged
}

}  // namespace
