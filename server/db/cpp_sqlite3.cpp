/*
 * Wraps SQLite's C interface in objects that turn error codes into CppSQLite3Exception.
 * CppSQLite3DB prepares a statement, binds its arguments and takes the first step; execQuery then
 * hands the statement to a CppSQLite3Query, which owns and finalizes it. A new query therefore
 * stands on its first row or at eof, and its fields are read before nextRow is called. Closing
 * uses sqlite3_close_v2, which keeps SQLite's connection alive until the statements still open on
 * it are finalized.
 */
#include <server/db/cpp_sqlite3.h>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Indexed directly by result code, from SQLITE_OK (0) to SQLITE_RANGE (25), so the order must not
// change and no entry may be missing.
const char* const kCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",      "SQLITE_INTERNAL", "SQLITE_PERM",      "SQLITE_ABORT", "SQLITE_BUSY",
    "SQLITE_LOCKED",   "SQLITE_NOMEM",      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
    "SQLITE_NOTFOUND", "SQLITE_FULL",       "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",  "SQLITE_EMPTY", "SQLITE_SCHEMA",
    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS", "SQLITE_AUTH",
    "SQLITE_FORMAT",   "SQLITE_RANGE",
};

void bindAll(sqlite3_stmt* stmt, const std::vector<SqlValue>& args) {
  // SQLite numbers parameters from 1.
  int index = 1;
  for (const SqlValue& value : args) {
    int rc;
    if (const auto* number = std::get_if<std::int64_t>(&value))
      rc = sqlite3_bind_int64(stmt, index, *number);
    else {
      const std::string& text = std::get<std::string>(value);
      // SQLITE_TRANSIENT makes SQLite copy the text, since a query can outlive the statement
      // object that holds args.
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // An argument too many ends here with SQLITE_RANGE. One too few goes unnoticed, and its
    // placeholder reads as NULL.
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Cannot bind parameter");
    ++index;
  }
}

// Gets the text SQLite left unparsed after the first statement: "SELECT 1; " passes, "SELECT 1;
// SELECT 2" does not, and neither does a trailing comment.
bool onlySpaceOrSemicolons(const char* tail) {
  for (; tail && *tail; ++tail)
    if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
  return true;
}

}  // namespace

// Formats, for example, "SQLITE_BUSY[5]: database is locked". The detail is copied, so the buffer
// behind sqlite3_errmsg may change afterwards.
CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail)
    : m_code(code), m_message(sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(code), code, detail ? detail : "")) {}

// Each copy needs its own allocation, because each destructor frees its message.
CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_code(other.m_code), m_message(sqlite3_mprintf("%s", other.m_message ? other.m_message : "")) {}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_message); }

const char* CppSQLite3Exception::errorCodeAsString(int code) {
  // Codes past the table and not named below, such as SQLITE_NOTADB (26), come out as
  // UNKNOWN_ERROR; the message still shows their number.
  if (code >= 0 && code <= SQLITE_RANGE) return kCodeNames[code];
  switch (code) {
    case SQLITE_ROW:
      return "SQLITE_ROW";
    case SQLITE_DONE:
      return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
      return "CPPSQLITE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof)
    : m_db(db), m_stmt(stmt), m_eof(eof), m_cols(sqlite3_column_count(stmt)), m_ownsStmt(true) {}

// The old statement goes first; if finalizing it throws, other still holds its own. Afterwards
// other has no statement, so only one object finalizes it.
CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) {
  if (this != &other) {
    finalize();
    m_db = other.m_db;
    m_stmt = std::exchange(other.m_stmt, nullptr);
    m_eof = other.m_eof;
    m_cols = other.m_cols;
    m_ownsStmt = std::exchange(other.m_ownsStmt, false);
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  // An exception leaving a destructor would end the program.
  try {
    finalize();
  } catch (...) {
  }
}

void CppSQLite3Query::checkStatement() const {
  if (!m_stmt) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkField(int field) const {
  checkStatement();
  if (field < 0 || field > m_cols - 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Query::numFields() const {
  checkStatement();
  return m_cols;
}

// Ask for the type before fieldValue: SQLite leaves it undefined once reading the value has
// converted it.
int CppSQLite3Query::fieldDataType(int field) const {
  checkField(field);
  return sqlite3_column_type(m_stmt, field);
}

// The text belongs to the statement and is valid only until the next step, conversion or finalize.
// NULL reads as "".
const char* CppSQLite3Query::fieldValue(int field) const {
  checkField(field);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, field));
  return text ? text : "";
}

int CppSQLite3Query::getIntField(int field) const {
  checkField(field);
  return sqlite3_column_int(m_stmt, field);
}

double CppSQLite3Query::getFloatField(int field) const {
  checkField(field);
  return sqlite3_column_double(m_stmt, field);
}

bool CppSQLite3Query::eof() const {
  checkStatement();
  return m_eof;
}

// Don't call this at eof, as stepping a finished statement can start it over. A failed step also
// releases the statement, so later calls throw in checkStatement.
void CppSQLite3Query::nextRow() {
  checkStatement();
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_DONE)
    m_eof = true;
  else if (rc != SQLITE_ROW) {
    const CppSQLite3Exception error(rc, sqlite3_errmsg(m_db));
    finalize();
    throw error;
  }
}

void CppSQLite3Query::finalize() {
  if (m_stmt && m_ownsStmt) {
    // The pointer is cleared before the result is checked, so a throw can't lead to a second
    // finalize. SQLite reports the last step's failure here again.
    const int rc = sqlite3_finalize(std::exchange(m_stmt, nullptr));
    m_ownsStmt = false;
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(m_db));
  }
}

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::open(const char* utf8Path) {
  close();
  const int rc = sqlite3_open(utf8Path, &m_db);
  // A failed open usually still yields a handle, which carries the error text and must be closed.
  // The text is copied before close discards it.
  if (rc != SQLITE_OK) {
    const CppSQLite3Exception error(rc, m_db ? sqlite3_errmsg(m_db) : "out of memory");
    close();
    throw error;
  }
  // The timeout belongs to the connection, so each open has to set it again.
  sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
  m_busyTimeoutMs = milliseconds;
  if (m_db) sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::close() {
  if (m_db) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
}

void CppSQLite3DB::checkDB() const {
  if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

bool CppSQLite3DB::tableExists(const char* table) {
  return execScalar({"select count(*) from sqlite_master where type='table' and upper(name)=upper(?)",
                     {std::string(table)}}) > 0;
}

// Runs all statements in the text, without arguments. The returned count covers only the latest
// insert, update or delete.
int CppSQLite3DB::execDML(const char* sql) {
  checkDB();
  char* error = nullptr;
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const CppSQLite3Exception exception(rc, error);
    sqlite3_free(error);
    throw exception;
  }
  return sqlite3_changes(m_db);
}

// The caller must finalize the returned statement; on a throw that has been done here.
sqlite3_stmt* CppSQLite3DB::prepare(const SqlStatement& statement) {
  checkDB();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(m_db, statement.sql.c_str(), -1, &stmt, &tail);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "");
  // stmt is null when the text is empty or only a comment; sqlite3_finalize accepts null.
  if (!stmt || !onlySpaceOrSemicolons(tail)) {
    sqlite3_finalize(stmt);
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Exactly one statement expected");
  }
  try {
    bindAll(stmt, statement.args);
  } catch (...) {
    sqlite3_finalize(stmt);
    throw;
  }
  return stmt;
}

// Takes a single step, which completes a plain write. A statement that yields a row is dropped
// after the first one and counts as success.
int CppSQLite3DB::execDML(const SqlStatement& statement) {
  sqlite3_stmt* stmt = prepare(statement);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    const CppSQLite3Exception error(rc, sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    throw error;
  }
  sqlite3_finalize(stmt);
  return sqlite3_changes(m_db);
}

CppSQLite3Query CppSQLite3DB::execQuery(const SqlStatement& statement) {
  sqlite3_stmt* stmt = prepare(statement);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return CppSQLite3Query(m_db, stmt, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(m_db, stmt, false);
  const CppSQLite3Exception error(rc, sqlite3_errmsg(m_db));
  sqlite3_finalize(stmt);
  throw error;
}

// Throws when there is no row, but NULL or text that isn't a number gives 0.
int CppSQLite3DB::execScalar(const SqlStatement& statement) {
  CppSQLite3Query query = execQuery(statement);
  if (query.eof() || query.numFields() < 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
  return std::atoi(query.fieldValue(0));
}

// Reports SQLite's refusal as false instead of throwing; a database that isn't open still throws.
bool CppSQLite3DB::execControl(const char* sql) {
  checkDB();
  return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
