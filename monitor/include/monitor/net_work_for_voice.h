// The link to the voice end (TCP 7779). Its host is set each time the voice end's address is
// reported; requests queued while it is unknown are dropped by the worker.
#pragma once

#include <monitor/net_link.h>
#include <net/protocol/ports.h>

class NetWorkForVoice : public NetLink {
 public:
  NetWorkForVoice() : NetLink(kVoiceEndPort) {}
  ~NetWorkForVoice() override { NetLink::Stop(); }

  static NetWorkForVoice& Instance();

  // false when the events cannot be made or the worker already runs.
  bool Start(WORD port = kVoiceEndPort);
  // The voice end's IPv4 address (network byte order) as the host of later connections.
  void SetVoiceEndAddress(DWORD ipv4);
};
