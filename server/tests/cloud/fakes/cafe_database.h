#pragma once
#include <win/types.h>

#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

// The café system's database as its remote module serves it: the seat table, the diskless-boot
// servers and the options, kept in a small SQLite file. Answers statements as the module does:
// status 0 and a result set, or status 1 and the error text.
class CafeDatabase {
 public:
  explicit CafeDatabase(const std::string& path);
  ~CafeDatabase();
  CafeDatabase(const CafeDatabase&) = delete;
  CafeDatabase& operator=(const CafeDatabase&) = delete;

  void AddSeat(const std::wstring& name, DWORD ip, const std::wstring& mac, int admin = 0);
  void AddServer(const std::wstring& name, DWORD ip, int enabled = 1);
  void SetOption(const std::wstring& name, const std::wstring& value);

  // The reply package to one statement.
  std::vector<BYTE> Answer(const std::wstring& sql, DWORD sequence = 0);
  // Statements answered so far.
  std::vector<std::wstring> Statements();

 private:
  void Exec(const std::string& sql);

  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  std::vector<std::wstring> m_statements;
};

// Four bytes of an IPv4 address as a socket address holds them.
DWORD Ipv4(BYTE a, BYTE b, BYTE c, BYTE d);
