// The server module on a loopback port of its own, answering every package with its header (its
// command and sequence, status 0), so that a bench measures the module and nothing of a service.
#pragma once

#include <arpa/inet.h>

#include <vector>

#include <merix/netmodule.h>
#include <merix/package_header.h>
#include <net/package.h>

class HeaderEcho : public merix::INetCallback {
 public:
  int OnReceive(merix::INetModule*, SOCKET, BYTE* request, BYTE* reply) override {
    package in(request, PackageLength(request));
    package out;
    out.Init(reply, in.Command(), in.Sequence());
    return 0;
  }
  void OnClose(merix::INetModule*, SOCKET) override {}
};

class ModuleServer {
 public:
  ModuleServer() {
    AfxCreateINetModule(&m_module);
    m_module->SetCallback(&m_echo);
    m_module->Start(0, inet_addr("127.0.0.1"));
  }
  ~ModuleServer() { m_module->Release(); }
  ModuleServer(const ModuleServer&) = delete;
  ModuleServer& operator=(const ModuleServer&) = delete;
  WORD port() const { return m_module->GetListenPort(); }
  // Addresses whose connections the module takes as a service's known peers' (the billing agent's).
  void Know(const std::vector<DWORD>& addresses) { m_module->SetKnownAddresses(addresses.data(), addresses.size()); }

 private:
  HeaderEcho m_echo;
  merix::INetModule* m_module = nullptr;
};
