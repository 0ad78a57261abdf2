/*
 * Checks a console's logon by comparing the number it offers with the number of the password text
 * stored in the remote database. doGetCliPwd asks the guard first, then queries the database. Each
 * return after admission first reports to the guard, as Unchecked, Failed or Passed, so a new exit
 * must do the same.
 */
#include <server/cloud/console_logon.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <net/package.h>
#include <net/protocol/password_text.h>
#include <net/result_set.h>
#include <server/cloud/remote_db.h>
#include <server/db/extrapp_db.h>
#include <server/roles/console_sessions.h>

#include <server/cloud/cloud_log.h>
#include "cloud_time.h"

namespace merix {

namespace {

const wchar_t kSelectPassword[] = L"SELECT value FROM main.tOption WHERE name='mclipwd'";

// The option's value: the first cell of a one-column result set.
bool ReadStoredText(std::vector<BYTE>& result, wchar_t (&stored)[64]) {
  package answer(result.data(), static_cast<DWORD>(result.size()));
  try {
    ResultSetShape shape = ReadResultSetShape(answer);
    // Further rows are tolerated, since only the first is read, but a second column is not.
    if (shape.rows == 0 || shape.cols != 1) return false;
    answer.ReadWStr64(stored);
    return true;
  } catch (const std::out_of_range&) {
    // A cell that is cut short or too long for the buffer counts as no value.
    return false;
  }
}

}  // namespace

ConsoleLogon::ConsoleLogon(IRemoteDb& remoteDb, ConsoleSessions& consoles, ExtrappDb& cloudDb)
    : m_remoteDb(remoteDb), m_consoles(consoles), m_guard(cloudDb) {}

DWORD ConsoleLogon::PasswordTextNumber(const std::wstring& text) { return ::PasswordTextNumber(text); }

void ConsoleLogon::doGetCliPwd(package& request, package& reply, DWORD peer) {
  // Read first, so that a request without the number throws before the guard is asked.
  DWORD offered = request.ReadU32();
  const LogonGuard::Check check = m_guard.Admit(peer, CloudNow());
  if (!check.allowed) {
    // A peer held back gets the same 0 as a wrong password, and the database is not queried.
    reply.WriteByte(0);
    return;
  }

  // Any peer can ask while the link is down: the failures are noise, the link's own lines tell it.
  std::vector<BYTE> result;
  std::wstring error;
  if (!m_remoteDb.ExecuteSQL(kSelectPassword, &result, &error)) {
    // No password was compared, so the attempt is reported neither as failed nor as passed.
    m_guard.Unchecked(check, peer);
    CloudNoise(L"CCloudSev::doGetCliPwd->sDbMgr.ExecuteSQL fail.err=%s.", error.c_str());
    CloudNoise(L"SQL=%s.", kSelectPassword);
    reply.SetError(L"get client password fail.");
    return;
  }
  wchar_t stored[64] = {};
  if (!ReadStoredText(result, stored)) {
    m_guard.Unchecked(check, peer);
    CloudNoise(L"CCloudSev::doGetCliPwd->sDbMgr.ExecuteSQL no data.");
    reply.SetError(L"get client password fail.");
    return;
  }
  if (PasswordTextNumber(stored) != offered) {
    // The result decides only whether a line is logged; the answer is 0 either way.
    if (m_guard.Failed(check, peer))
      CloudNoise(
          L"CCloudSev::doGetCliPwd->%u wrong passwords from %s in 60 s: its logons wait until the first of them "
          L"is 60 s old",
          static_cast<unsigned>(LogonGuard::kWrongPasswordsPerMinute), IpText(peer).c_str());
    reply.WriteByte(0);
    return;
  }
  m_guard.Passed(check, peer);
  m_consoles.LoggedOn(peer, CloudNow());
  CloudLog(L"CCloudSev::doGetCliPwd->the console logged on from %s", IpText(peer).c_str());
  reply.WriteByte(1);
  reply.WriteWStr(stored);
}

}  // namespace merix
