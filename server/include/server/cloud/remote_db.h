#pragma once
#include <string>
#include <vector>

#include <win/types.h>

namespace merix {

// The café system's database, reached through its remote module.
class IRemoteDb {
 public:
  virtual ~IRemoteDb() = default;
  // Runs one statement. On success the whole reply package (its result set from offset 40)
  // goes to reply when given; on failure error receives the module's text when it sent one.
  virtual bool ExecuteSQL(const std::wstring& sql, std::vector<BYTE>* reply, std::wstring* error) = 0;
};

}  // namespace merix
