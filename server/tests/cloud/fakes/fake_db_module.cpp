/*
 * Serves a CafeDatabase over TCP: the package server hands each request to Answer, which counts
 * heartbeats, passes statements to the café and gives other commands status 1.
 */
#include "fake_db_module.h"

#include <net/package.h>

#include <chrono>
#include <thread>

FakeDbModule::FakeDbModule(CafeDatabase& cafe, const std::string& address, WORD port, DWORD delayMs)
    : m_cafe(cafe),
      m_delayMs(delayMs),
      m_server(address, port, [this](const std::vector<BYTE>& r) { return Answer(r); }) {}

std::vector<BYTE> FakeDbModule::Answer(const std::vector<BYTE>& request) {
  package in(const_cast<BYTE*>(request.data()), static_cast<DWORD>(request.size()));
  if (in.Command() == 257) {
    ++m_heartbeats;
    return loopback::ReplyHeader(request);
  }
  if (in.Command() != 258) return loopback::ReplyHeader(request, 1);
  std::vector<wchar_t> sql(PACKAGE_BUFFER_SIZE);
  in.ReadWStrBounded(sql.data(), static_cast<DWORD>(sql.size()));
  // The wait comes before the café's mutex is taken, so a delayed statement does not hold up
  // others.
  if (m_delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
  return m_cafe.Answer(sql.data(), in.Sequence());
}
