#include <server/cloud/white_list.h>

#include <net/package.h>
#include <server/db/extrapp_db.h>
#include <win/unicode.h>

#include <server/cloud/cloud_log.h>

namespace merix {

WhiteList::WhiteList(ExtrappDb& db) : m_db(db) {}

bool WhiteList::Add(const std::wstring& name) {
  return m_db.execSql(
      {"INSERT INTO main.tWhiteUser (computername, ip, mac, stauts) VALUES(?, 0, '', 1)", {WideToUtf8(name)}}, nullptr);
}

bool WhiteList::Delete(const std::wstring& name) {
  return m_db.execSql({"DELETE FROM main.tWhiteUser WHERE computername=? COLLATE NOCASE", {WideToUtf8(name)}}, nullptr);
}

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
