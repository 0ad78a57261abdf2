#include <server/dbmanager/db_manager.h>

#include <memory>
#include <stdexcept>

#include <merix/config.h>
#include <net/package.h>
#include <net/protocol/cloud_commands.h>
#include <server/cloud/cloud_log.h>
#include <net/protocol/ports.h>
#include <win/clock.h>
#include <win/sync.h>

namespace merix {

namespace {

// Where the module runs: the main server. A missing setting means this very machine.
std::wstring ServerAddress() {
  wchar_t address[260] = {};
  AfxGetConfigString(L"config", L"serverip", address, 260, L"127.0.0.1");
  return address;
}

}  // namespace

DbManager& DbManager::Instance() {
  static DbManager manager(ConfiguredPort(ServicePort::RemoteDb));
  return manager;
}

DbManager::DbManager(WORD port) : m_port(port) {}

DbManager::~DbManager() {
  Stop();  // the thread reconnects the link: it ends before the link closes
  m_sock.Close();
}

bool DbManager::Init(HANDLE stopEvent) {
  CloudLog(L"initialize database module ...");
  std::wstring address = ServerAddress();
  int error = m_sock.ConnectServer(address.c_str(), m_port);
  if (error != 0)
    CloudLog(L"connect database fail.(ip:%s port:%u),err=%d", address.c_str(), static_cast<unsigned>(m_port), error);
  else
    CloudLog(L"connect database sucessful.");
  if (!m_hThread) {
    m_hStopEvent = stopEvent;
    m_cycleStart = GetTickCount64();
    Start();
  }
  return true;
}

void DbManager::Uninit() {
  Stop();
  {
    AutoLock lock(m_sock.Lock());
    m_sock.Close();
  }
  CloudLog(L"uninitialize database module.");
}

bool DbManager::Heartbeat() {
  if (!m_sock.IsOpen()) return false;
  BYTE request[PACKAGE_HEADER_SIZE];
  package pkg;
  pkg.Init(request, PACKAGE_HEADER_SIZE, CMD_DB_HEARTBEAT, 0);
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  if (!m_sock.ExeCmd2(pkg.Length(), request, reply, length)) return false;
  return package(reply.get(), length).IsStatusOk();
}

bool DbManager::ExecuteSQL(const std::wstring& sql, std::vector<BYTE>* reply, std::wstring* error) {
  if (!m_sock.IsOpen()) return false;
  std::vector<BYTE> buffer(PACKAGE_BUFFER_SIZE);
  package request;
  request.Init(buffer.data(), CMD_DB_EXECSQL, 0);
  try {
    request.WriteWStrN(sql.c_str(), static_cast<DWORD>(sql.size()));
  } catch (const std::out_of_range&) {
    return false;  // a statement that does not fit one package is never sent cut
  }
  std::unique_ptr<BYTE[]> answer;
  DWORD length = 0;
  if (!m_sock.ExeCmd2(request.Length(), buffer.data(), answer, length)) return false;
  package read(answer.get(), length);
  if (!read.IsStatusOk()) {
    if (error) {
      wchar_t text[260] = {};
      try {
        read.ReadWStr260(text);
      } catch (const std::out_of_range&) {
      }
      *error = text;
    }
    return false;
  }
  if (reply) reply->assign(answer.get(), answer.get() + length);
  return true;
}

DWORD DbManager::OnRunThread() {
  // The cycle follows the system clock, which tests move; the short wait only notices a move.
  // It counts from the connection attempt in Init, not from whenever this thread got to run.
  ULONGLONG last = m_cycleStart;
  // An outage is logged once, and so is its end.
  bool logged = true;
  while (WaitForSingleObject(m_hStopEvent, kClockCheckMs) == WAIT_TIMEOUT) {
    const ULONGLONG now = GetTickCount64();
    if (now >= last && now - last < kCycle) continue;  // a clock set back starts a cycle at once
    last = now;
    if (Heartbeat()) continue;
    AutoLock lock(m_sock.Lock());
    m_sock.Close();
    std::wstring address = ServerAddress();
    if (m_sock.ConnectServer(address.c_str(), m_port) != 0) {
      if (logged) CloudLog(L"connect database fail.(ip:%s port:%u)", address.c_str(), static_cast<unsigned>(m_port));
      logged = false;
    } else {
      CloudLog(L"connect database sucessful.");
      logged = true;
    }
  }
  return 0;
}

}  // namespace merix
