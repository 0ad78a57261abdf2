/*
 * Checks the two functions that map a command number to the role its sender must hold, one for the
 * cloud service and one for the voice service. Both are called directly, with no gate, settings or
 * connection, so a failure here points to the mapping itself. The tables are written by hand and
 * the loops check just the rows listed, so a new command needs a row of its own.
 */
#include <server/roles/peer_role.h>

#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

#include <gtest/gtest.h>

namespace {

using merix::CloudCommandRole;
using merix::PeerRole;
using merix::VoiceCommandRole;

struct Case {
  DWORD command;
  PeerRole role;
};

TEST(PeerRoleTest, EveryCloudCommandHasItsRole) {
  // The numbers stand as literals, so a row also fails if a command's constant is renumbered.
  // Neighbours may differ: 3335 is open to anyone between console commands, and 3337 and 3338
  // belong to the updater.
  const Case cases[] = {
      {2561, PeerRole::BillingAgent},  {2562, PeerRole::BillingAgent}, {2563, PeerRole::BillingAgent},
      {2564, PeerRole::Updater},       {2565, PeerRole::Updater},      {2566, PeerRole::BillingAgent},
      {3073, PeerRole::SeatLockAgent}, {3329, PeerRole::Console},      {3330, PeerRole::Console},
      {3331, PeerRole::Console},       {3332, PeerRole::Console},      {3333, PeerRole::Console},
      {3334, PeerRole::Console},       {3335, PeerRole::Anyone},       {3336, PeerRole::Console},
      {3337, PeerRole::Updater},       {3338, PeerRole::Updater},      {3339, PeerRole::Console},
      {0x1234, PeerRole::Anyone},  // unknown: the error reply tells it so
  };
  for (const Case& c : cases) EXPECT_EQ(CloudCommandRole(c.command), c.role) << c.command;
}

TEST(PeerRoleTest, EveryVoiceCommandHasItsRole) {
  // The two bare numbers, 0xA01A and 0xA025, expect the open role, as the unknown cloud command
  // does.
  const Case cases[] = {
      {CMD_QUERY_NOMALCAST, PeerRole::Console},
      {CMD_QUERY_TIMECAST, PeerRole::Console},
      {CMD_PLAY_NOMALCAST, PeerRole::Console},
      {CMD_DELETE_NOMALCAST, PeerRole::Console},
      {CMD_ADD_NOMALCAST, PeerRole::Console},
      {CMD_MODIFY_NOMALCAST, PeerRole::Console},
      {CMD_TEXT_VOICE, PeerRole::Console},
      {CMD_PLAY_TIMECAST, PeerRole::Console},
      {CMD_MODIFY_CASTTIME, PeerRole::Console},
      {CMD_ADD_CASTTIME, PeerRole::Console},
      {CMD_DELETE_CASTTIME, PeerRole::Console},
      {CMD_MONITOR_HELLO, PeerRole::Console},
      {CMD_CALLADMIN, PeerRole::Seat},
      {CMD_CALL_ANNOUNCE, PeerRole::Console},
      {CMD_CALLADMIN_VOICE, PeerRole::Console},
      {CMD_VOICEEND_HELLO, PeerRole::VoiceEnd},
      {CMD_SENDMSG2CLIENT, PeerRole::Console},
      {CMD_SENDMSG2MONITOR, PeerRole::Seat},
      {CMD_CLIENT_HELLO, PeerRole::Seat},
      {CMD_QUERY_TEXTVOICE, PeerRole::Console},
      {CMD_DELETE_TEXTVOICE, PeerRole::Console},
      {CMD_NULLHOST_CAST, PeerRole::Console},
      {CMD_DELETE_TIMECAST, PeerRole::Console},
      {CMD_ADD_TIMECAST_THEME, PeerRole::Console},
      {CMD_MODIFY_TIMECAST_THEME, PeerRole::Console},
      {0xA01A, PeerRole::Anyone},
      {CMD_QUERY_CLIENTSET, PeerRole::Seat},
      {CMD_QUERY_OFFLINE_CLIENTS, PeerRole::Console},
      {CMD_QUERY_SYSSET, PeerRole::Console},
      {CMD_SAVE_SYSSET, PeerRole::Console},
      {CMD_QUERY_SETTIMECAST, PeerRole::Console},
      {0xA025, PeerRole::Anyone},
  };
  // The second argument says that the command has a body, which the row of CMD_SENDMSG2CLIENT
  // depends on. A failure prints the command in hexadecimal.
  for (const Case& c : cases) EXPECT_EQ(VoiceCommandRole(c.command, true), c.role) << std::hex << c.command;
}

TEST(PeerRoleTest, ABareChatReplyIsTheSeatsAcknowledgement) {
  // The same number travels both ways: with a body it is the console's message to a seat, without
  // one the seat's answer. Ignoring the body would either refuse the seats' answers or let seats
  // send the console's messages.
  EXPECT_EQ(VoiceCommandRole(CMD_SENDMSG2CLIENT, false), PeerRole::Seat);
  EXPECT_EQ(VoiceCommandRole(CMD_SENDMSG2CLIENT, true), PeerRole::Console);
  // Other commands keep their role with or without a body.
  EXPECT_EQ(VoiceCommandRole(CMD_SAVE_SYSSET, false), PeerRole::Console);
  EXPECT_EQ(VoiceCommandRole(CMD_VOICEEND_HELLO, false), PeerRole::VoiceEnd);
}

}  // namespace
