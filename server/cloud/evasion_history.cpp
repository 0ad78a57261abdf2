/*
 * Stores finished evasions in the history table and writes them into replies. Add only queues a
 * row in memory; Flush later inserts the whole queue in one transaction and empties it once that
 * has succeeded, so a database failure delays rows instead of losing them. Count, WriteHistory and
 * Purge work on the table alone and do not see rows still queued, while Clear empties both.
 */
#include <server/cloud/evasion_history.h>

#include <net/package.h>
#include <server/cloud/name_text.h>
#include <server/db/extrapp_db.h>
#include <win/unicode.h>

#include <server/cloud/cloud_log.h>

namespace merix {

EvasionHistory::EvasionHistory(ExtrappDb& db) : m_db(db) {}

void EvasionHistory::Add(EvasionRecord record) {
  AutoLock lock(m_lock);
  // The queue is bounded for a database that stays away: a row beyond kMaxQueued pushes out the
  // oldest.
  if (m_queued.size() >= kMaxQueued) {
    m_queued.pop_front();
    CloudLog(L"CCloudSev::SaveEvasion->history queue full, the oldest row is dropped.");
  }
  m_queued.push_back(std::move(record));
}

bool EvasionHistory::Flush() {
  // The lock is held through the transaction, so no row can be added between the insert and the
  // clear() below and be dropped unsaved. An Add meanwhile waits for the database.
  AutoLock lock(m_lock);
  if (m_queued.empty()) return true;
  std::vector<SqlStatement> inserts;
  for (const EvasionRecord& row : m_queued) {
    inserts.push_back(
        {"INSERT INTO main.tEvasionHistoryinfo "
         "(computername, ip, mac, evasionbegin, evasionend, evasionduration) "
         "VALUES(?, ?, ?, ?, ?, ?)",
         {WideToUtf8(row.name), static_cast<std::int64_t>(row.ip), WideToUtf8(row.mac),
          static_cast<std::int64_t>(row.begin), static_cast<std::int64_t>(row.end),
          static_cast<std::int64_t>(row.duration)}});
  }
  if (m_db.ExecInTransaction(inserts) == 0) {
    CloudLog(L"CCloudSev::SaveEvasion->%d rows wait for the database.", static_cast<int>(m_queued.size()));
    return false;
  }
  m_queued.clear();
  return true;
}

size_t EvasionHistory::Queued() {
  AutoLock lock(m_lock);
  return m_queued.size();
}

void EvasionHistory::Purge(DWORD now) {
  // Signed 64-bit arithmetic keeps a small clock value from wrapping: with now at 1000, one day
  // back is -85400, which deletes nothing, where an unsigned result would be a huge limit that
  // deletes every older row.
  std::int64_t limit = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(kKeepDays) * 86400;
  m_db.execSql({"DELETE FROM main.tEvasionHistoryinfo WHERE evasionend < ?", {limit}}, nullptr);
}

DWORD EvasionHistory::Count() {
  CppSQLite3Query query;
  if (m_db.execSqlEx({"SELECT count(*) AS c FROM(SELECT * FROM main.tEvasionHistoryinfo)", {}}, query)) {
    try {
      // An exception here falls through to the log line below and gives 0, as a failed query does.
      if (!query.eof() && query.numFields() == 1) return static_cast<DWORD>(query.getIntField(0));
      return 0;
    } catch (const CppSQLite3Exception&) {
    }
  }
  CloudLog(L"CCloudSev::GetEvasionHitoryCount m_CloudDb.execSql fail!");
  return 0;
}

void EvasionHistory::WriteHistory(package& reply, DWORD current) {
  constexpr DWORD kTrailer = 4;
  // The row count goes ahead of the rows but is known only after them, so a 0 holds its place
  // until PatchU32.
  DWORD countOffset = reply.Position();
  reply.WriteU32(0);
  DWORD rows = 0;
  CppSQLite3Query query;
  if (m_db.execSqlEx({"SELECT computername,ip,mac,evasionbegin,evasionend,evasionduration "
                      "FROM main.tEvasionHistoryinfo ORDER BY evasionend DESC LIMIT 1000;",
                      {}},
                     query)) {
    try {
      DWORD units = 0;
      if (query.numFields() == 6) {
        while (!query.eof() && rows < kMaxReplyRows && units < kMaxReplyUnits) {
          std::wstring name = Utf8ToWide(query.fieldValue(0));
          std::wstring mac = Utf8ToWide(query.fieldValue(2));
          std::wstring listedName = CutText(name, kListedTextMax);
          std::wstring listedMac = CutText(mac, kListedTextMax);
          // Bytes this row takes: an 8-letter name and a 17-letter mac give 22 + 4 + 40 + 12 = 78.
          // A row is written whole or not at all, with kTrailer kept free for the closing
          // WriteU32(current).
          DWORD size = WStrFieldSize(listedName) + 4 + WStrFieldSize(listedMac) + 12;
          if (reply.Position() + size + kTrailer > reply.Capacity()) break;
          reply.WriteWStr(listedName.c_str());
          reply.WriteU32(static_cast<DWORD>(query.getIntField(1)));
          reply.WriteWStr(listedMac.c_str());
          reply.WriteU32(static_cast<DWORD>(query.getIntField(3)));
          reply.WriteU32(static_cast<DWORD>(query.getIntField(4)));
          reply.WriteU32(static_cast<DWORD>(query.getIntField(5)));
          // The units count the texts at full length, not as cut for the list: the row above adds
          // 16 + 8 + 17 = 41. The limit is tested before a row, so the last one may pass it.
          units += 4 * 4 + static_cast<DWORD>(name.size() + mac.size());
          ++rows;
          query.nextRow();
        }
      }
    } catch (const CppSQLite3Exception& e) {
      CloudLog(L"CVoiceSev::doNotifyShowEvasionHisInfoEx db catch error:%s", Utf8ToWide(e.errorMessage()).c_str());
      // Nothing half-read goes out: the reply is the empty history.
      reply.SetPosition(countOffset + 4);
      rows = 0;
    }
  }
  reply.PatchU32(countOffset, rows);
  reply.WriteU32(current);
}

bool EvasionHistory::Clear() {
  {
    // The queue goes first, or the next Flush would bring old rows back into the emptied table.
    // The lock is released before the delete runs.
    AutoLock lock(m_lock);
    m_queued.clear();
  }
  return m_db.execSql({"DELETE FROM main.tEvasionHistoryinfo", {}}, nullptr);
}

}  // namespace merix
