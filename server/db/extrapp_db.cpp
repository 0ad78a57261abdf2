/*
 * Holds one SQLite connection behind m_lock and turns SQLite's exceptions into log lines and plain
 * failure results. An open must succeed first; it checks the file's integrity and creates missing
 * tables. Statements then run singly, or as a batch in a transaction that is committed whole or
 * rolled back. Rows either go straight into a package or stay with the caller as a live query.
 */
#include <server/db/extrapp_db.h>

#include <server/db/damaged_db_file.h>

#include <merix/log.h>
#include <merix/paths.h>
#include <net/result_set.h>
#include <win/unicode.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace merix {

ExtrappDb::~ExtrappDb() { Close(); }

void ExtrappDb::Close() {
  AutoLock lock(m_lock);
  m_db.close();
  // Without this a later Open would return true on a closed connection.
  m_opened = false;
}

void ExtrappDb::SetBusyTimeout(int milliseconds) {
  AutoLock lock(m_lock);
  m_db.setBusyTimeout(milliseconds);
}

// Each pair gives a table and the SQL that creates it if absent. A table that exists is not
// compared with this SQL, so a column added here won't reach old files.
bool ExtrappDb::OpenCloudDb() {
  return Open(L"config\\tolvane.db",
              {{"tEvasionHistoryinfo",
                "CREATE TABLE main.tEvasionHistoryinfo (computername TEXT(20) NOT NULL, ip INTEGER NOT NULL, "
                "mac TEXT(20) NOT NULL, evasionbegin INTEGER NOT NULL, evasionend INTEGER NOT NULL, "
                "evasionduration INTEGER NOT NULL);"},
               {"tWhiteUser",
                "CREATE TABLE main.tWhiteUser (computername TEXT(20) NOT NULL, ip INTEGER NOT NULL, "
                "mac TEXT(20) NOT NULL, stauts INTEGER NOT NULL);"}});
}

bool ExtrappDb::OpenVoiceDb() {
  return Open(L"config\\voice.db",
              {{"tTimeCast",
                "CREATE TABLE main.tTimeCast (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                "voiceid INTEGER NOT NULL, time TEXT(100) NOT NULL);"},
               {"tCast",
                "CREATE TABLE main.tCast (voiceid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                "theme TEXT(100) NOT NULL, content TEXT(1000) NOT NULL, voicetype INTEGER NOT NULL, "
                "modifytime INTEGER NOT NULL, issystem INTEGER NOT NULL);"},
               {"tTextVoice",
                "CREATE TABLE main.tTextVoice (id INTEGER PRIMARY KEY NOT NULL, strVoiceText TEXT(1026) NOT NULL, "
                "strVoiceFilePath TEXT(266) NOT NULL, nType INTEGER NOT NULL);"},
               {"tSysSet",
                "CREATE TABLE main.tSysSet (id INTEGER PRIMARY KEY NOT NULL, nomalcastpre TEXT(266) NOT NULL, "
                "timecastbg TEXT(266) NOT NULL, txtcastpre TEXT(266) NOT NULL, voicetype TEXT(266) NOT NULL, "
                "arrowtalk INTEGER NOT NULL, needcastip INTEGER NOT NULL, callinterval INTEGER NOT NULL, "
                "calladmintip INTEGER NOT NULL, evasiontip INTEGER NOT NULL, volume INTEGER NOT NULL, "
                "area INTEGER NOT NULL, starttimecast INTEGER NOT NULL);"}});
}

// A file SQLite cannot read is set aside once and replaced by a fresh one with the default rows,
// so that the service comes up instead of failing at every start; other failures (a folder that
// cannot be written, a busy file) leave the file alone and are tried again at the next start.
bool ExtrappDb::Open(const wchar_t* relativePath, std::initializer_list<Table> tables) {
  AutoLock lock(m_lock);
  // The path is not compared, so until Close the object stays with the file it opened first.
  if (m_opened) return true;
  // SQLite creates a missing file but not a missing folder.
  AfxCreateFolder(AfxGetModulePath(L"config").c_str());
  const std::wstring path = AfxGetModulePath(relativePath);
  std::string damage;
  if (!TryOpen(path, tables, damage)) {
    if (damage.empty()) return false;
    // TryOpen has closed the connection by now, so the rename doesn't happen under an open
    // database.
    const std::optional<std::filesystem::path> aside = SetDamagedFileAside(std::filesystem::path(WideToUtf8(path)));
    if (!aside) {
      AfxLogWrite(AfxGetProgramLog(), L"db error:%s is damaged (%S) and cannot be moved aside", path.c_str(),
                  damage.c_str());
      return false;
    }
    AfxLogWrite(AfxGetProgramLog(), L"db error:%s is damaged (%S); kept as %S, starting with a fresh one", path.c_str(),
                damage.c_str(), aside->filename().c_str());
    // The path is free now, so SQLite starts a new file and all the tables get created.
    if (!TryOpen(path, tables, damage)) return false;
  }
  m_opened = true;
  return true;
}

// True when the file opened and holds its tables. False with `damage` saying what SQLite found
// wrong with the content, or with `damage` empty after logging any other failure.
bool ExtrappDb::TryOpen(const std::wstring& path, std::initializer_list<Table> tables, std::string& damage) {
  damage.clear();
  try {
    m_db.open(WideToUtf8(path).c_str());
    // Opening alone hardly reads the file, so one that isn't a database shows up only at this
    // first query. The 1 stops the check at the first problem; a sound file gives the single row
    // "ok".
    CppSQLite3Query check = m_db.execQuery({"PRAGMA quick_check(1);"});
    std::string verdict = check.eof() ? "" : check.fieldValue(0);
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one log line
    // Ends the read before tables are created or the connection is closed.
    check.finalize();
    if (verdict != "ok") {
      damage = verdict.empty() ? "no verdict of its integrity check" : verdict;
    } else {
      for (const Table& table : tables)
        if (!m_db.tableExists(table.name)) m_db.execDML(table.create);
      return true;
    }
  } catch (const CppSQLite3Exception& e) {
    // Only these two codes blame the content. SQLITE_BUSY or SQLITE_CANTOPEN, for instance, leaves
    // damage empty, and Open then gives up without moving the file.
    if (e.errorCode() == SQLITE_NOTADB || e.errorCode() == SQLITE_CORRUPT)
      damage = sqlite3_errstr(e.errorCode());
    else
      AfxLogWrite(AfxGetProgramLog(), L"db error:%s (%s)", Utf8ToWide(e.errorMessage()).c_str(), path.c_str());
  }
  m_db.close();
  return false;
}

// The statement is still live when the lock is released, and lasts until query is finalized,
// reassigned or destroyed. If the SQL fails, query keeps what it held.
bool ExtrappDb::execSqlEx(const SqlStatement& statement, CppSQLite3Query& query) {
  AutoLock lock(m_lock);
  try {
    query = m_db.execQuery(statement);
    return true;
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), L"execSqlEx db error:%S", e.errorMessage());
    return false;
  }
}

// SQLite rolls back by itself after some errors; this command then fails with nothing left to
// undo, and no line is logged.
void ExtrappDb::rollback() {
  if (m_db.execControl("ROLLBACK TRANSACTION;")) AfxLogWrite(AfxGetProgramLog(), L"回滚事务成功");
}

// A result of 0 means either failure or a last statement that changed no row; ExecAllInTransaction
// tells these apart.
int ExtrappDb::ExecInTransaction(const std::vector<SqlStatement>& statements) {
  return RunInTransaction(statements).value_or(0);
}

bool ExtrappDb::ExecAllInTransaction(const std::vector<SqlStatement>& statements) {
  return RunInTransaction(statements).has_value();
}

std::optional<int> ExtrappDb::RunInTransaction(const std::vector<SqlStatement>& statements) {
  // Held from BEGIN to COMMIT, since another thread's statement on this connection would otherwise
  // become part of the transaction.
  AutoLock lock(m_lock);
  try {
    // A refused BEGIN returns false, while a database that isn't open throws, so both ways out are
    // needed.
    if (!m_db.execControl("BEGIN TRANSACTION;")) return std::nullopt;
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), L"ExecInTransaction db error:%S", e.errorMessage());
    return std::nullopt;
  }
  int changed = 0;
  try {
    // The count is overwritten, not summed: writes touching 3, 0 and 2 rows return 2.
    for (const SqlStatement& statement : statements) changed = m_db.execDML(statement);
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), L"ExecInTransaction db error:%S", e.errorMessage());
    rollback();
    return std::nullopt;
  }
  // A commit that fails has stored nothing, whatever the statements counted.
  if (!m_db.execControl("COMMIT TRANSACTION;")) {
    // The message is read before the rollback, which would replace it.
    AfxLogWrite(AfxGetProgramLog(), L"ExecInTransaction commit failed:%S", sqlite3_errmsg(m_db.handle()));
    // A COMMIT that fails, say with SQLITE_BUSY, can leave the transaction open, and the next
    // BEGIN would then be refused.
    rollback();
    return std::nullopt;
  }
  return changed;
}

bool ExtrappDb::execSql(const SqlStatement& statement, package* pkg) {
  AutoLock lock(m_lock);
  try {
    CppSQLite3Query query = m_db.execQuery(statement);
    // The first step has already run, so a plain write has taken effect even when no package is
    // given.
    if (!pkg) return true;
    const int cols = query.numFields();
    ResultSetWriter rows(*pkg, static_cast<DWORD>(cols));
    while (!query.eof()) {
      for (int i = 0; i < cols; ++i) {
        // SQLite types belong to values, not columns, so each cell is asked: one column may give
        // an integer in one row and text in the next. NULL takes the default branch and is sent as
        // empty text.
        switch (query.fieldDataType(i)) {
          case SQLITE_INTEGER:
            rows.AddInteger(query.getIntField(i));
            break;
          case SQLITE_FLOAT:
            rows.AddFloat(query.getFloatField(i));
            break;
          default:
            rows.AddText(Utf8ToWide(query.fieldValue(i)).c_str());
            break;
        }
      }
      rows.EndRow();
      // If this throws, Finish is skipped, so after a false result the package must not be taken
      // for a complete set of rows.
      query.nextRow();
    }
    rows.Finish();
    return true;
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), L"insert db error:%S", e.errorMessage());
    return false;
  }
}

}  // namespace merix
