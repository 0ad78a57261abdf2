#pragma once
#include <server/db/cpp_sqlite3.h>

#include <net/lock.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class package;

namespace merix {

// One service's database: opened in the program's config folder with its
// tables created, and every statement serialised by one lock.
class ExtrappDb {
 public:
  ExtrappDb() = default;
  virtual ~ExtrappDb();
  ExtrappDb(const ExtrappDb&) = delete;
  ExtrappDb& operator=(const ExtrappDb&) = delete;

  // "config\tolvane.db" and "config\voice.db"; true at once when already open. A damaged file is
  // renamed "<name>.damaged-<time>" and a fresh one is made in its place.
  bool OpenCloudDb();
  bool OpenVoiceDb();
  void Close();
  // How long a statement waits for a database another connection holds.
  void SetBusyTimeout(int milliseconds);

  // Hands the query, positioned on its first row, to the caller.
  bool execSqlEx(const SqlStatement& statement, CppSQLite3Query& query);
  // Runs the statements in one transaction; the rows the last one changed,
  // 0 when any statement or the commit failed (everything is rolled back).
  int ExecInTransaction(const std::vector<SqlStatement>& statements);
  int ExecInTransaction(std::initializer_list<SqlStatement> statements) {
    return ExecInTransaction(std::vector<SqlStatement>(statements));
  }
  // Runs the statements in one transaction; true when all ran and the commit held.
  bool ExecAllInTransaction(const std::vector<SqlStatement>& statements);
  // Runs one statement; with a package, its rows are appended as a result set.
  bool execSql(const SqlStatement& statement, package* pkg);

 private:
  struct Table {
    const char* name;
    const char* create;
  };
  bool Open(const wchar_t* relativePath, std::initializer_list<Table> tables);
  bool TryOpen(const std::wstring& path, std::initializer_list<Table> tables, std::string& damage) REQUIRES(m_lock);
  void rollback() REQUIRES(m_lock);
  // Rows the last statement changed, or nothing when a statement or the commit failed.
  std::optional<int> RunInTransaction(const std::vector<SqlStatement>& statements) EXCLUDES(m_lock);

  CriticalSectionEx m_lock;
  CppSQLite3DB m_db GUARDED_BY(m_lock);
  bool m_opened GUARDED_BY(m_lock) = false;
};

}  // namespace merix
