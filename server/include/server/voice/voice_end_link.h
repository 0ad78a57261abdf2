#pragma once
#include <net/socket_ex.h>
#include <win/types.h>

#include <string>

namespace merix {

class VoiceRegistry;

// The service's own link to the voice end's job port: timed broadcasts and call announcements
// go out on it, to the address of the voice end's last hello. The link locks itself for a whole
// exchange.
class VoiceEndLink {
 public:
  VoiceEndLink(VoiceRegistry& registry, WORD port);

  // Sends one job; true when the voice end answered with status 0.
  bool PushToVoiceEnd(const std::string& json, DWORD command);

 private:
  VoiceRegistry& m_registry;
  SocketEx m_link;
  const WORD m_port;
};

}  // namespace merix
