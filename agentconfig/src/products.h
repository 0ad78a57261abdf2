// The café billing products the billing agent can read, their database types and the connection
// values the dialog proposes for each.
#pragma once

#include <string>
#include <vector>

namespace agentconfig {

enum DbType { kDbMsSql = 1, kDbMySql = 2, kDbAccess = 3, kDbOracle = 4 };
enum LinkMode { kLinkMixed = 1, kLinkWindows = 2 };

// The product list in the order the drop-down shows it (code 8 has no entry).
const std::vector<std::wstring>& ProductListNames();
// 0 for a text that names no listed product.
int ProductNameToCode(const std::wstring& name);
// Empty for code 8 and for codes outside 1 to 15.
std::wstring ProductListName(int code);
bool IsKnownProduct(int code);

// Types the product offers, its default first; empty outside 1 to 15.
std::vector<int> ProductDbTypes(int product);
std::wstring DbTypeName(int type);
// "Microsoft SQL" 1, "MySql" 2, "Access" 3, anything else 4.
int DbTypeCode(const std::wstring& name);
std::wstring LinkModeName(int mode);
// "混合验证模式" 1, anything else 2.
int LinkModeCode(const std::wstring& name);
// Authentication modes of a database type, mixed first.
std::vector<int> DbTypeLinkModes(int type);

struct ConnectionValues {
  std::wstring address;
  std::wstring user;
  std::wstring password;  // plain
  std::wstring dbName;
  std::wstring accessPath;
};

// What the dialog shows after choosing a product whose values are not the stored ones.
ConnectionValues ProductDefaults(int product, int type);

// Stand-ins for stored values that were read empty.
std::wstring DefaultUser(int product, int type);
std::wstring DefaultPlainPassword(int product, int type);
std::wstring DefaultDbName(int product, int type);

}  // namespace agentconfig
