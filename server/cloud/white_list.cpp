/*
 * Keeps the table of white users, looked up by computer name, through parameterised SQL run by
 * ExtrappDb. Add and Delete build one statement per name and run them in a single transaction, so
 * a failure leaves the table as it was.
 */
#include <server/cloud/white_list.h>

#include <set>

#include <net/package.h>
#include <server/db/extrapp_db.h>
#include <win/unicode.h>

#include <server/cloud/cloud_log.h>

namespace merix {

WhiteList::WhiteList(ExtrappDb& db) : m_db(db) {}

namespace {

// Names compare as the table's NOCASE does: ASCII letters without their case.
std::wstring NoCaseKey(std::wstring name) {
  for (wchar_t& c : name)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return name;
}

}  // namespace

// Returns the first spelling of each distinct name, including names the table already held. An
// empty result means there was nothing to add or the transaction failed.
std::vector<std::wstring> WhiteList::Add(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> distinct;
  std::set<std::wstring> seen;
  std::vector<SqlStatement> inserts;
  for (const std::wstring& name : names) {
    if (name.empty() || !seen.insert(NoCaseKey(name)).second) continue;
    distinct.push_back(name);
    const std::string utf8 = WideToUtf8(name);
    // Both placeholders take the same name. A row that exists keeps its stauts, even if that is 0.
    inserts.push_back(
        {"INSERT INTO main.tWhiteUser (computername, ip, mac, stauts) SELECT ?, 0, '', 1 "
         "WHERE NOT EXISTS (SELECT 1 FROM main.tWhiteUser WHERE computername=? COLLATE NOCASE)",
         {utf8, utf8}});
  }
  if (inserts.empty() || !m_db.ExecAllInTransaction(inserts)) return {};
  return distinct;
}

bool WhiteList::Delete(const std::vector<std::wstring>& names) {
  std::vector<SqlStatement> deletes;
  for (const std::wstring& name : names)
    deletes.push_back({"DELETE FROM main.tWhiteUser WHERE computername=? COLLATE NOCASE", {WideToUtf8(name)}});
  // An empty list counts as success, and so does a name without a row.
  return deletes.empty() || m_db.ExecAllInTransaction(deletes);
}

// Returns 0 for a white user, 1 for any other name and -1 when the query fails, so the result must
// not be tested as a boolean.
int WhiteList::IsWhiteUser(const std::wstring& name) {
  CppSQLite3Query query;
  if (!m_db.execSqlEx({"SELECT stauts FROM main.tWhiteUser WHERE computername=? COLLATE NOCASE", {WideToUtf8(name)}},
                      query)) {
    CloudLog(L"CCloudSev::IsWhiteUser m_CloudDb.execSql fail!");
    return -1;
  }
  try {
    bool white = !query.eof() && query.numFields() == 1 && query.getIntField(0) != 0;
    return white ? 0 : 1;
  } catch (const CppSQLite3Exception&) {
    CloudLog(L"CCloudSev::IsWhiteUser m_CloudDb.execSql fail!");
    return -1;
  }
}

bool WhiteList::WriteAll(package& reply) {
  return m_db.execSql({"SELECT computername,ip,mac FROM main.tWhiteUser LIMIT 1000", {}}, &reply);
}

}  // namespace merix
