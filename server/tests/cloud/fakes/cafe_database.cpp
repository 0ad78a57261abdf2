/*
 * Holds the café's tables in SQLite and turns SQL text into reply packages. The setters build
 * quoted statements and pass them to Exec; Answer records a statement, runs it and lets WriteRows
 * put its rows in the package. One mutex covers the connection and the list of statements, so a
 * test can change the data while another thread is being answered.
 */
#include "cafe_database.h"

#include <net/package.h>
#include <net/result_set.h>
#include <win/unicode.h>

#include <sqlite3.h>

#include <stdexcept>

// The first byte goes lowest: Ipv4(127, 0, 0, 4) gives 0x0400007F.
DWORD Ipv4(BYTE a, BYTE b, BYTE c, BYTE d) {
  return static_cast<DWORD>(a) | static_cast<DWORD>(b) << 8 | static_cast<DWORD>(c) << 16 | static_cast<DWORD>(d) << 24;
}

CafeDatabase::CafeDatabase(const std::string& path) {
  if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("cafe database");
  Exec(
      "CREATE TABLE IF NOT EXISTS tPcBaseInfo (MACHINE TEXT, ip INTEGER, mac TEXT, admin INTEGER);"
      "CREATE TABLE IF NOT EXISTS tIpMgr (SERVER TEXT, ip INTEGER, enabled INTEGER);"
      "CREATE TABLE IF NOT EXISTS tOption (name TEXT, value TEXT);");
}

CafeDatabase::~CafeDatabase() { sqlite3_close(m_db); }

// Runs several statements parted by semicolons, which the constructor and SetOption rely on. It
// takes the mutex, which is not recursive, so a caller must not hold it.
void CafeDatabase::Exec(const std::string& sql) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(m_db));
}

void CafeDatabase::AddSeat(const std::wstring& name, DWORD ip, const std::wstring& mac, int admin) {
  // %Q adds the quotes and doubles those inside, so a name with an apostrophe stays one literal.
  // The text is SQLite's memory: it is copied, then given back with sqlite3_free.
  char* sql = sqlite3_mprintf("INSERT INTO tPcBaseInfo VALUES(%Q, %u, %Q, %d)", WideToUtf8(name).c_str(), ip,
                              WideToUtf8(mac).c_str(), admin);
  std::string text = sql;
  sqlite3_free(sql);
  Exec(text);
}

void CafeDatabase::AddServer(const std::wstring& name, DWORD ip, int enabled) {
  char* sql = sqlite3_mprintf("INSERT INTO tIpMgr VALUES(%Q, %u, %d)", WideToUtf8(name).c_str(), ip, enabled);
  std::string text = sql;
  sqlite3_free(sql);
  Exec(text);
}

void CafeDatabase::SetOption(const std::wstring& name, const std::wstring& value) {
  // The table has no unique key; deleting first keeps one row for each name.
  char* sql = sqlite3_mprintf("DELETE FROM tOption WHERE name=%Q; INSERT INTO tOption VALUES(%Q, %Q)",
                              WideToUtf8(name).c_str(), WideToUtf8(name).c_str(), WideToUtf8(value).c_str());
  std::string text = sql;
  sqlite3_free(sql);
  Exec(text);
}

std::vector<std::wstring> CafeDatabase::Statements() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_statements;
}

namespace {

constexpr DWORD kLargestAnswer = 4 * 1024 * 1024;

// Lets std::out_of_range through when the package is full; Answer catches it and starts again with
// a larger one.
void WriteRows(sqlite3_stmt* statement, package& reply) {
  const int cols = sqlite3_column_count(statement);
  ResultSetWriter rows(reply, static_cast<DWORD>(cols));
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < cols; ++i) {
      // An address stored with %u can exceed a signed int. sqlite3_column_int gives its low 32
      // bits, so 4294967295 is read as -1 and the bits stay right.
      if (sqlite3_column_type(statement, i) == SQLITE_INTEGER)
        rows.AddInteger(sqlite3_column_int(statement, i));
      else
        rows.AddText(Utf8ToWide(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))).c_str());
    }
    rows.EndRow();
  }
  rows.Finish();
}

}  // namespace

std::vector<BYTE> CafeDatabase::Answer(const std::wstring& sql, DWORD sequence) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Recorded before it is prepared, so statements SQLite refuses are in the list too.
  m_statements.push_back(sql);
  sqlite3_stmt* statement = nullptr;
  const bool prepared = sqlite3_prepare_v2(m_db, WideToUtf8(sql).c_str(), -1, &statement, nullptr) == SQLITE_OK;
  // A request's buffer, doubled while the rows do not fit: the module answers with packages
  // larger than a service's buffer when the table is large.
  for (DWORD capacity = PACKAGE_BUFFER_SIZE;; capacity *= 2) {
    std::vector<BYTE> buffer(capacity);
    package reply;
    reply.Init(buffer.data(), capacity, 258, sequence);
    try {
      if (prepared)
        WriteRows(statement, reply);
      else
        reply.SetError(Utf8ToWide(sqlite3_errmsg(m_db)).c_str());
    } catch (const std::out_of_range&) {
      // At this size the rows are given up: the statement is freed and the exception goes on to
      // the caller.
      if (capacity >= kLargestAnswer) {
        sqlite3_finalize(statement);
        throw;
      }
      // Rewinds to the first row, since the next round fills a new package from the beginning. For
      // a statement that was not prepared the pointer is null, which SQLite ignores here and in
      // finalize.
      sqlite3_reset(statement);
      continue;
    }
    sqlite3_finalize(statement);
    buffer.resize(reply.Length());
    return buffer;
  }
}
