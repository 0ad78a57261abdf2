// The link to the voice service (TCP 6999) and the listener for its pushes (UDP 7777): seat
// calls, seat chat messages and the offline-seat list reach the reply callback on the
// listener thread, each as a heap copy of the datagram that the callback owns. Only datagrams
// sent from the link's host (the server the console logged on to) count as pushes.
#pragma once

#include <monitor/net_link.h>
#include <net/protocol/ports.h>

#include <vector>

class CNetWork : public NetLink {
 public:
  CNetWork() : NetLink(kVoiceServicePort) {}
  ~CNetWork() override;

  static CNetWork& Instance();

  // Starts the listener and the worker; false when a thread cannot start or the worker already
  // runs. A listen port that cannot be bound is logged and leaves the link without pushes.
  // Tests pass their own ports; a listen port of 0 takes a free one (see ListenPort).
  bool Start(const std::wstring& host, WORD port = kVoiceServicePort, WORD listenPort = kMonitorPushPort);
  void Stop() override;
  WORD ListenPort() const { return m_listenPort; }

 private:
  static DWORD OnRunRecvThread(LPVOID self);
  DWORD RunListener();

  HANDLE m_hRecvThread = nullptr;
  int m_socket = -1;
  int m_wakePipe[2] = {-1, -1};  // written on stop so the listener's wait ends at once
  WORD m_listenPort = 0;
  std::vector<DWORD> m_pushSources;  // the server's addresses, set before the listener starts
};

// Pushes are taken only from the addresses of the server the console logged on to.
bool IsPushSource(const std::vector<DWORD>& sources, DWORD senderIpv4);

// True for a datagram the console acts on: at least a header, its length field equal to the
// bytes received, the package magic, and a call, a chat message or the offline-seat list.
bool IsConsolePush(const BYTE* data, DWORD received);
