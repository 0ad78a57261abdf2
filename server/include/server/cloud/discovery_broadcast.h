#pragma once
#include <string>

#include <win/types.h>

namespace merix {

// Announces the server's address to the café network: its dotted text, without header or
// terminator, one datagram per Send.
class DiscoveryBroadcast {
 public:
  DiscoveryBroadcast(WORD port, const std::string& serverAddress);
  ~DiscoveryBroadcast();
  DiscoveryBroadcast(const DiscoveryBroadcast&) = delete;
  DiscoveryBroadcast& operator=(const DiscoveryBroadcast&) = delete;

  // Creates the broadcasting socket; false (logged) when that fails.
  bool Open();
  // A failure (a socket that could not be opened included) is logged once, until a send
  // succeeds again.
  bool Send();
  const std::string& Text() const { return m_text; }

  // The first IPv4 of the host's interfaces that is not a loopback address, else fallback.
  static std::string HostAddressText(const std::string& fallback);
  // What the server announces: where its services listen. A server configured on a loopback
  // address listens on 127.0.0.1 alone; any other on every address, the first of which is named.
  static std::string AnnouncedText(const std::string& serverAddress);
  // Everyone on the network; a server configured on a loopback address announces itself on
  // the loopback network alone, where its only listeners can be.
  static DWORD Destination(const std::string& serverAddress);

 private:
  int m_socket = -1;
  WORD m_port;
  DWORD m_destination;
  std::string m_text;
  bool m_failureLogged = false;
};

}  // namespace merix
