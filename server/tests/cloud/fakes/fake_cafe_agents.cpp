/*
 * Plays the café's agents against a running cloud service. One thread repeats a round: the billing
 * state, the billed names, then the lock notice if a seat is locked. Tests change the names
 * through Bill and call WaitForReport to know that the service has been sent them.
 */
#include "fake_cafe_agents.h"

#include "../package_builder.h"
#include "cafe_database.h"

#include <net/protocol/cloud_commands.h>
#include <net/testing/tcp_peer.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>

using namespace merix;

// Connects at the first use, and again whenever the socket is found closed, so a failed exchange
// does not end the link for good.
std::vector<BYTE> CloudLink::Exchange(PackageBuilder& request) {
  if (!m_sock.IsOpen() && m_sock.ConnectServer(L"127.0.0.1", m_port) != 0) return {};
  std::vector<BYTE> bytes = request.Bytes();
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  if (!m_sock.ExeCmd2(static_cast<DWORD>(bytes.size()), bytes.data(), reply, length)) return {};
  return std::vector<BYTE>(reply.get(), reply.get() + length);
}

std::vector<BYTE> CloudLink::Exchange(DWORD command) {
  PackageBuilder request(command);
  return Exchange(request);
}

void FakeCafeAgents::Start(WORD port) {
  m_port = port;
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
}

void FakeCafeAgents::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void FakeCafeAgents::Bill(std::vector<std::wstring> names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_billed = std::move(names);
}

// Waits for two reports because the round under way may have read the names before the call. With
// 7 seen, report 8 may carry the old names, but 9 began afterwards.
void FakeCafeAgents::WaitForReport() {
  int seen = m_reports;
  for (int i = 0; i < 1000 && m_reports < seen + 2 && !m_stop; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void FakeCafeAgents::Run() {
  CloudLink billing(m_port);
  // The lock agent runs on the locked seat: its notices come from the seat's own address.
  char seat[INET_ADDRSTRLEN] = {};
  in_addr seatAddress{};
  seatAddress.s_addr = m_locked;
  inet_ntop(AF_INET, &seatAddress, seat, sizeof seat);
  std::unique_ptr<loopback::TcpPeer> screen;
  while (!m_stop) {
    PackageBuilder status(CMD_ASSIST_STATUS);
    status->WriteU32(Ipv4(127, 0, 0, 23));
    status->WriteByte(1);
    billing.Exchange(status);
    PackageBuilder upload(CMD_ASSIST_UPLOAD);
    upload->WriteU32(6);
    {
      // Held only while the names are copied, so Bill does not wait for an exchange.
      std::lock_guard<std::mutex> lock(m_mutex);
      upload->WriteU32(static_cast<DWORD>(m_billed.size()));
      for (const std::wstring& name : m_billed) upload->WriteWStr(name.c_str());
    }
    billing.Exchange(upload);
    if (m_locked) {
      PackageBuilder locked(CMD_NOTIFY_CLIENTLOCK);
      locked->WriteU32(m_locked);
      locked->WriteByte(1);
      if (!screen) screen = std::make_unique<loopback::TcpPeer>(seat, m_port);
      if (screen->Exchange(locked.Bytes()).empty()) screen.reset();  // a new link at the next report
    }
    // Counts finished rounds, whether or not the service answered.
    ++m_reports;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}
