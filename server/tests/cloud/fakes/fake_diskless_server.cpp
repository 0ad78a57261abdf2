/*
 * Answers requests with a list of online seats built from what the test has set. The setters and
 * Answer share one mutex, so a change applies from the next answer on.
 */
#include "fake_diskless_server.h"

#include <net/package.h>

#include <cstring>

FakeDisklessServer::FakeDisklessServer(const std::string& address, WORD port)
    : m_server(address, port, [this](const std::vector<BYTE>& r) { return Answer(r); }) {}

void FakeDisklessServer::SetOnline(std::vector<DWORD> ips) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_online = std::move(ips);
  // Drops any claimed count, so SetClaimedCount must come after SetOnline.
  m_claimed = 0;
}

void FakeDisklessServer::SetMode(Mode mode) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mode = mode;
}

void FakeDisklessServer::SetClaimedCount(DWORD count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_claimed = count;
}

std::vector<BYTE> FakeDisklessServer::Answer(const std::vector<BYTE>& request) {
  ++m_requests;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_mode == Mode::Silent) return {};
  if (m_mode == Mode::FailStatus) return loopback::ReplyHeader(request, 1);
  std::vector<BYTE> reply = loopback::ReplyHeader(request);
  // The count is at byte 44 and entries of 56 bytes start at 48, each with its address 4 bytes in.
  // Two seats make 160 bytes, the second address at 108.
  reply.resize(48 + 56 * m_online.size());
  DWORD count = m_claimed ? m_claimed : static_cast<DWORD>(m_online.size());
  std::memcpy(reply.data() + 44, &count, 4);
  for (size_t i = 0; i < m_online.size(); ++i) std::memcpy(reply.data() + 48 + 56 * i + 4, &m_online[i], 4);
  DWORD length = static_cast<DWORD>(reply.size());
  // The header was made for an empty reply, so its length must be set again.
  std::memcpy(reply.data() + 4, &length, 4);
  return reply;
}
