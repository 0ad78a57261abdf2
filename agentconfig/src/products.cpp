/*
 * Answers lookups about products, database types and authentication modes, and proposes connection
 * values. Names, list positions and offered types come from one table; the connection values sit
 * in switches keyed by product code, where the database type decides for some codes.
 * ProductDefaults gives a whole set at once, while DefaultUser, DefaultPlainPassword and
 * DefaultDbName each give one value from a switch of their own, so a changed product value has to
 * be looked up in both places.
 */
#include "products.h"

#include <array>

namespace agentconfig {
namespace {

// One row of the table. The first entry of types is the product's default type, so their order
// matters.
struct Product {
  int code;
  const wchar_t* name;
  int listPosition;  // 0: not listed
  std::vector<int> types;
};

// Rows are found by index, not by search: code n must stay at index n - 1, so code 14 is at index
// 13. A row put in the middle would shift the codes after it.
const std::array<Product, 15>& Products() {
  static const std::array<Product, 15> products{{
      {1, L"Pubwin2007", 2, {kDbMsSql, kDbMySql}},
      {2, L"Pubwin2009", 3, {kDbMsSql, kDbMySql}},
      {3, L"万象2008", 4, {kDbMsSql}},
      {4, L"龙管家", 9, {kDbMsSql}},
      {5, L"雨人旺旺吧", 10, {kDbMsSql}},
      {6, L"爱克吧", 11, {kDbAccess}},
      {7, L"万象OL版", 6, {kDbMsSql}},
      {8, L"万象2004SQL版", 0, {kDbMsSql}},
      {9, L"万象2004连锁", 5, {kDbMsSql}},
      {10, L"万象2004Access", 8, {kDbAccess}},
      {11, L"嘟嘟牛", 13, {kDbMySql}},
      {12, L"恒信一卡通", 12, {kDbAccess}},
      {13, L"易佳2011", 14, {kDbOracle}},
      {14, L"Pubwin2015", 1, {kDbMsSql, kDbMySql}},
      {15, L"万象OL版(msde)", 7, {kDbMsSql}},
  }};
  return products;
}

constexpr const wchar_t* kMainPassword = L"woPuRd847";

bool IsPubwin(int product) { return product == 1 || product == 2 || product == 14; }

}  // namespace

const std::vector<std::wstring>& ProductListNames() {
  static const std::vector<std::wstring> names = [] {
    // Positions count from 1, so position 1 goes to index 0. The listed rows have to use 1 to 14
    // once each: a gap would leave an empty name, a repeat would overwrite one, and 15 would write
    // past the end.
    std::vector<std::wstring> list(14);
    for (const Product& p : Products())
      if (p.listPosition) list[p.listPosition - 1] = p.name;
    return list;
  }();
  return names;
}

// Guards the code - 1 index into the table, so this range has to change together with the number
// of rows.
bool IsKnownProduct(int code) { return code >= 1 && code <= 15; }

int ProductNameToCode(const std::wstring& name) {
  for (const Product& p : Products())
    if (name == p.name) return p.code;
  return 0;
}

std::wstring ProductListName(int code) {
  if (!IsKnownProduct(code) || !Products()[code - 1].listPosition) return L"";
  return Products()[code - 1].name;
}

// Returns a copy, so a caller can change its list without touching the shared table.
std::vector<int> ProductDbTypes(int product) {
  return IsKnownProduct(product) ? Products()[product - 1].types : std::vector<int>{};
}

std::wstring DbTypeName(int type) {
  switch (type) {
    case kDbMsSql:
      return L"Microsoft SQL";
    case kDbMySql:
      return L"MySql";
    case kDbAccess:
      return L"Access";
    case kDbOracle:
      return L"Oracle";
    default:
      return L"";
  }
}

// Oracle is not compared because it is also the answer for no match; an empty text gives 4 too.
int DbTypeCode(const std::wstring& name) {
  for (int type : {kDbMsSql, kDbMySql, kDbAccess})
    if (name == DbTypeName(type)) return type;
  return kDbOracle;
}

// Any mode other than kLinkMixed, 0 included, gets the Windows label.
std::wstring LinkModeName(int mode) { return mode == kLinkMixed ? L"混合验证模式" : L"Windows验证模式"; }

// Compares with the label LinkModeName returns, so the two directions stay in step when the label
// changes.
int LinkModeCode(const std::wstring& name) { return name == LinkModeName(kLinkMixed) ? kLinkMixed : kLinkWindows; }

std::vector<int> DbTypeLinkModes(int type) {
  switch (type) {
    case kDbMsSql:
      return {kLinkMixed, kLinkWindows};
    case kDbMySql:
    case kDbOracle:
      return {kLinkMixed};
    case kDbAccess:
      return {kLinkWindows};
    default:
      return {};
  }
}

// Codes 1, 2 and 14 are settled before the switch and get empty values for types other than
// Microsoft SQL and MySql. Code 6 is the one product that fills accessPath, leaving address and
// dbName empty.
ConnectionValues ProductDefaults(int product, int type) {
  const std::wstring local = L"127.0.0.1";
  if (IsPubwin(product)) {
    if (type == kDbMsSql) return {local, L"netcafe", L"", L"local", L""};
    if (type == kDbMySql) return {local, L"root", L"", L"local", L""};
    return {};
  }
  switch (product) {
    case 3:
      return {local, L"sa", kMainPassword, L"wx2008db", L""};
    case 4:
      return {local, L"", L"", L"rzxServerDB", L""};
    case 5:
      return {local, L"", L"", L"ECardData", L""};
    case 6:
      return {L"", L"ikmdb", L"", L"", L"NetHouseSer.mdb"};
    case 7:
    case 15:
      return {local, L"sa", kMainPassword, L"wxol4", L""};
    case 10:
      return {local, L"datamaintain", L"pxtlwbk6023ruvn", L"2004rec.mdb", L""};
    case 11:
      return {local, L"root", L"kvopramuntelbiqoxag", L"netbar", L""};
    case 12:
      return {local, L"sa", L"RWnq5084m", type == kDbMsSql ? L"bardb" : L"bardb.mdb", L""};
    case 13:
      return {local, L"SYSTEM", L"tm61473lab", L"BAR2008", L""};
    default:
      return {local, L"sa", kMainPassword, L"wx2008db", L""};
  }
}

std::wstring DefaultUser(int product, int type) {
  if (IsPubwin(product)) return type == kDbMsSql ? L"netcafe" : type == kDbMySql ? L"root" : L"";
  switch (product) {
    case 4:
    case 5:
      return L"";
    case 6:
      return L"ikmdb";
    case 10:
      return L"datamaintain";
    case 11:
      return L"root";
    case 13:
      return L"SYSTEM";
    default:
      return L"sa";
  }
}

std::wstring DefaultPlainPassword(int product, int type) {
  if (IsPubwin(product)) return L"";
  switch (product) {
    case 4:
    case 5:
    case 6:
    case 11:
      return L"";
    case 10:
      return L"pxtlwbk6023ruvn";
    case 12:
      return L"RWnq5084m";
    case 13:
      return L"tm61473lab";
    default:
      return kMainPassword;
  }
}

std::wstring DefaultDbName(int product, int type) {
  if (IsPubwin(product)) return type == kDbMsSql || type == kDbMySql ? L"local" : L"";
  switch (product) {
    case 4:
      return L"rzxServerDB";
    case 5:
      return L"ECardData";
    case 6:
      return L"NetHouseSer.mdb";
    case 7:
    case 15:
      return L"wxol4";
    case 8:
      return L"wx2004mem";
    case 9:
      return L"wx2004bar";
    case 10:
      return L"2004rec.mdb";
    case 11:
      return L"netbar";
    case 12:
      // The type picks between a server database name and an Access file name.
      return type == kDbMsSql ? L"bardb" : L"bardb.mdb";
    case 13:
      return L"BAR2008";
    default:
      return L"wx2008db";
  }
}

}  // namespace agentconfig
