/*
 * Wraps SQLite's C interface in a connection, a query that walks over rows, and an exception that
 * carries an error code and text. An open connection takes SqlStatement objects, whose values are
 * bound rather than written into the SQL. Rows come back as a query, read field by field and
 * advanced with nextRow until eof.
 */
#pragma once
#include <server/db/sql_statement.h>

// Declared here only as pointer targets, so that includers do not need SQLite's own header.
struct sqlite3;
struct sqlite3_stmt;

constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
 public:
  CppSQLite3Exception(int code, const char* detail);
  // The message is owned, so a copy needs its own text; a shared pointer would be freed twice.
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception&) = delete;
  virtual ~CppSQLite3Exception();

  int errorCode() const { return m_code; }
  // "<code name>[<code>]: <detail>"
  const char* errorMessage() const { return m_message; }

  static const char* errorCodeAsString(int code);

 private:
  int m_code;
  char* m_message;  // owned, from sqlite3_mprintf
};

class CppSQLite3Query {
 public:
  // Holds no statement and starts at eof, so a caller can declare it first and have it filled
  // later, as ExtrappDb::execSqlEx needs.
  CppSQLite3Query() = default;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof);
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  // There is no move constructor, so a function can return a query only by building it in the
  // return expression, not from a named local.
  CppSQLite3Query& operator=(CppSQLite3Query&& other);
  virtual ~CppSQLite3Query();

  int numFields() const;
  int fieldDataType(int field) const;
  const char* fieldValue(int field) const;  // never null: NULL reads as ""
  int getIntField(int field) const;
  double getFloatField(int field) const;
  bool eof() const;
  void nextRow();
  void finalize();

 private:
  void checkStatement() const;
  void checkField(int field) const;

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  bool m_eof = true;
  int m_cols = 0;
  bool m_ownsStmt = false;
};

class CppSQLite3DB {
 public:
  CppSQLite3DB() = default;
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();

  void open(const char* utf8Path);
  void close();
  bool isOpen() const { return m_db != nullptr; }
  void setBusyTimeout(int milliseconds);

  bool tableExists(const char* table);
  // Fixed texts of our own (schema); may hold several statements.
  int execDML(const char* sql);
  // Exactly one statement with its values bound; returns the rows changed.
  int execDML(const SqlStatement& statement);
  CppSQLite3Query execQuery(const SqlStatement& statement);
  int execScalar(const SqlStatement& statement);

  // Transaction control without throwing: true when SQLite accepted it.
  bool execControl(const char* sql);
  sqlite3* handle() const { return m_db; }

 private:
  void checkDB() const;
  sqlite3_stmt* prepare(const SqlStatement& statement);

  sqlite3* m_db = nullptr;
  int m_busyTimeoutMs = 60000;
};
