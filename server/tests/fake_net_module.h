// A server module that delivers nothing by itself: the peers' addresses are set by hand and what
// the service sends or closes is recorded.
#pragma once

#include <net/testing/packages.h>

#include <merix/netmodule.h>

#include <map>
#include <utility>
#include <vector>

class FakeModule : public merix::INetModule {
 public:
  void Release() override {}
  int Start(WORD, DWORD) override { return 0; }
  void Stop() override {}
  void SetCallback(merix::INetCallback*) override {}
  bool GetConnInfo(SOCKET connection, SOCKET* socket, DWORD* ipv4) override {
    const auto it = peerOf.find(connection);
    if (it == peerOf.end()) return false;
    *socket = connection;
    *ipv4 = it->second;
    return true;
  }
  bool Send(SOCKET connection, const void* bytes, DWORD length) override {
    const BYTE* begin = static_cast<const BYTE*>(bytes);
    sent.push_back({connection, loopback::Bytes(begin, begin + length)});
    return true;
  }
  bool Close(SOCKET connection) override {
    closed.push_back(connection);
    return true;
  }
  WORD GetListenPort() override { return 0; }
  void SetKnownAddresses(const DWORD* ipv4, size_t count) override { known.assign(ipv4, ipv4 + count); }

  std::map<SOCKET, DWORD> peerOf;
  std::vector<std::pair<SOCKET, loopback::Bytes>> sent;
  std::vector<SOCKET> closed;
  std::vector<DWORD> known;
};
