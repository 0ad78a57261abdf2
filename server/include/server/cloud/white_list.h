#pragma once
#include <string>
#include <vector>

class package;

namespace merix {

class ExtrappDb;

// The computer names that are never counted as evading, in "config\tolvane.db". Names match
// whatever the case of their letters, as computer names do.
class WhiteList {
 public:
  explicit WhiteList(ExtrappDb& db);

  // Adds the names in one transaction, each once: empty names and names listed already are left
  // out. The distinct names on the list afterwards, none when the database failed.
  std::vector<std::wstring> Add(const std::vector<std::wstring>& names);
  // Deletes the names in one transaction, whatever their letters' case.
  bool Delete(const std::vector<std::wstring>& names);
  // 0 when the name is on the list, 1 when it is not, -1 when the list cannot be read.
  int IsWhiteUser(const std::wstring& name);
  // The list as a result set of computername, ip and mac.
  bool WriteAll(package& reply);

 private:
  ExtrappDb& m_db;
};

}  // namespace merix
