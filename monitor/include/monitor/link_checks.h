// The main frame's checks of the main server, each one exchange on a socket the link thread
// keeps: the console's hello to the voice service (0xA00C, which also registers it for the
// pushes and tells the voice end's state), the billing agent's state from the cloud service
// (3330) and the idle seats (3339). Replies are checked for length before any field is read.
#pragma once

#include <monitor/console_socket.h>
#include <monitor/host_info_table.h>
#include <net/package.h>
#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct VoiceEndState {
  bool up = false;
  DWORD ipv4 = 0;
};

struct VoiceLinkCheck {
  bool reached = false;                   // the voice service accepted the connection
  std::optional<VoiceEndState> voiceEnd;  // when its answer could be read
};

VoiceLinkCheck CheckVoiceLink(ConsoleSocket& socket, const std::wstring& server, WORD port);
// The agent's state byte; empty when the cloud service cannot be reached or answered nothing usable.
std::optional<BYTE> CheckChargeAgentLink(ConsoleSocket& socket, const std::wstring& server, WORD port, bool& reached);
// Fills the table from the reply; the table is replaced only once the whole reply was read.
bool GetHostsFromCloud(ConsoleSocket& socket, const std::wstring& server, WORD port, HostInfoTable& table);

// The readers of those replies. The voice end's state stands behind the hello reply's header;
// none when the reply is too short to hold it.
std::optional<VoiceEndState> ReadVoiceEndState(const std::vector<BYTE>& reply);
// The seats of a 3339 reply, positioned behind the header, at most kMostListRows of them (list_cut.h);
// throws std::out_of_range for a reply that ends early or a name past its bound.
std::vector<std::shared_ptr<tagHostInfo>> ReadHostList(package& reader);
