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

  Window frame = 0;
  ASSERT_TRUE(Eventually([&] { return (frame = desk->Find("QelvoOrvessa")) != 0; }));
  SaveSeatSettingsInDialog(frame, "10");  // chat off
  ASSERT_FALSE(HasFatalFailure());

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
