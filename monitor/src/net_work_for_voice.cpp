/*
 * Holds the process-wide voice link, opens its events before its worker may start, and turns an
 * IPv4 address into the dotted host text it uses.
 */
#include <monitor/net_work_for_voice.h>

#include <net/text_conv.h>

#include <arpa/inet.h>

NetWorkForVoice& NetWorkForVoice::Instance() {
  static NetWorkForVoice link;
  return link;
}

bool NetWorkForVoice::Start(WORD port) { return OpenEvents(port) && StartWorker(); }

void NetWorkForVoice::SetVoiceEndAddress(DWORD ipv4) {
  in_addr address{};
  address.s_addr = ipv4;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  std::wstring host;
  AnsiToWide(dotted, host);
  SetHost(host);
}
