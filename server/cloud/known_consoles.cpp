/*
 * Keeps the addresses consoles have logged on from, newest first, at most kMost of them, in memory
 * and in a database table. Load fills the list from the table and hands it to the listener;
 * LoggedOn moves an address to the front and rewrites the table; Contains looks only in memory.
 * One lock guards list and listener, and the listener is called with it held.
 */
#include <server/cloud/known_consoles.h>

#include <algorithm>
#include <cstdint>

#include <server/db/extrapp_db.h>

#include <server/cloud/cloud_log.h>

namespace merix {

namespace {

// The table is the logon's own: made here at first use, beside the tables of the database.
const SqlStatement kCreateTable{
    "CREATE TABLE IF NOT EXISTS main.tKnownConsole (ip INTEGER NOT NULL, place INTEGER NOT NULL)", {}};

}  // namespace

void KnownConsoles::Load(Listener changed) {
  AutoLock lock(m_lock);
  m_changed = std::move(changed);
  ReadStored();
  // The listener is told even when nothing could be read; it then gets an empty list.
  if (m_changed) m_changed(m_newestFirst);
}

void KnownConsoles::ReadStored() {
  m_newestFirst.clear();
  CppSQLite3Query rows;
  if (!m_db.execSql(kCreateTable, nullptr) ||
      !m_db.execSqlEx({"SELECT ip FROM main.tKnownConsole ORDER BY place LIMIT ?", {static_cast<std::int64_t>(kMost)}},
                      rows))
    return;
  try {
    for (; !rows.eof(); rows.nextRow()) {
      const DWORD ip = static_cast<DWORD>(rows.getIntField(0));  // the low 32 bits: the address
      // A repeated address keeps its first, newest place. If reading fails midway, the addresses
      // read so far stay.
      if (std::find(m_newestFirst.begin(), m_newestFirst.end(), ip) == m_newestFirst.end()) m_newestFirst.push_back(ip);
    }
  } catch (const CppSQLite3Exception& e) {
    CloudLog(L"CCloudSev::KnownConsoles->read error:%S", e.errorMessage());
  }
}

bool KnownConsoles::Contains(DWORD ip) {
  AutoLock lock(m_lock);
  return std::find(m_newestFirst.begin(), m_newestFirst.end(), ip) != m_newestFirst.end();
}

void KnownConsoles::LoggedOn(DWORD ip) {
  AutoLock lock(m_lock);
  // A repeated logon from the newest address changes nothing, which spares a rewrite of the table.
  if (!m_newestFirst.empty() && m_newestFirst.front() == ip) return;
  const auto found = std::find(m_newestFirst.begin(), m_newestFirst.end(), ip);
  const bool newAddress = found == m_newestFirst.end();
  if (!newAddress) m_newestFirst.erase(found);
  m_newestFirst.insert(m_newestFirst.begin(), ip);
  if (m_newestFirst.size() > kMost) m_newestFirst.resize(kMost);
  Store();
  // A mere change of order is stored but not told: with A, B, C known, a logon from B gives B, A,
  // C and no call.
  if (newAddress && m_changed) m_changed(m_newestFirst);
}

void KnownConsoles::Store() {
  // The table is replaced whole, with place 0 for the newest, which is the order ReadStored sorts
  // by. The create comes first in case the table is not there yet.
  std::vector<SqlStatement> statements{kCreateTable, {"DELETE FROM main.tKnownConsole", {}}};
  for (size_t place = 0; place < m_newestFirst.size(); ++place)
    statements.push_back({"INSERT INTO main.tKnownConsole (ip, place) VALUES(?, ?)",
                          {static_cast<std::int64_t>(m_newestFirst[place]), static_cast<std::int64_t>(place)}});
  // A failure is logged by the database; the addresses are still known until the hub stops.
  m_db.ExecAllInTransaction(statements);
}

}  // namespace merix
