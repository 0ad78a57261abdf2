/*
 * Answers the four list queries by turning SQLite rows into cells and the cells into reply fields.
 * Three of them share writeList, where a ListSpec supplies the SELECT, the limits, the failure
 * texts and the row function. Rows are gathered first and written afterwards, behind a count of
 * those that went out. doQueryTextVoice has its own loop, without a size limit and without an
 * error reply.
 */
#include <server/voice/voice_cast_store.h>

#include <server/db/extrapp_db.h>
#include <server/voice/voice_limits.h>

#include <merix/log.h>
#include <net/package.h>
#include <win/unicode.h>

#include <vector>

#include "voice_sql.h"

namespace merix {

namespace {

// One listed row: its numbers and texts in the order they go out.
struct ListCell {
  bool isText;
  DWORD number;
  std::wstring text;
};
using ListRow = std::vector<ListCell>;

ListCell number(DWORD value) { return {false, value, {}}; }

ListCell text(const char* utf8, size_t limit) { return {true, 0, StoredText(utf8, limit)}; }

// Bytes a row takes in the reply. A number counts 4; a text counts 2 per UTF-16 unit plus 6, so
// "08:00" counts 4 + 10 + 2 = 16.
DWORD encodedSize(const ListRow& row) {
  DWORD size = 0;
  for (const ListCell& cell : row) size += cell.isText ? 4 + 2 * static_cast<DWORD>(Utf16Length(cell.text)) + 2 : 4;
  return size;
}

// A looser measure than encodedSize, used to decide when reading stops: one per wide character
// instead of bytes. A time row holding "08:00" counts 4 + 4 + 5 = 13 here and 24 there.
DWORD runningSize(const ListRow& row) {
  DWORD size = 0;
  for (const ListCell& cell : row) size += cell.isText ? static_cast<DWORD>(cell.text.size()) : 4;
  return size;
}

// columns has to match the SELECT, because writeList answers "no data." on a different count.
// sizeLimit is in the units of runningSize, not in reply bytes.
struct ListSpec {
  const char* select;
  int columns;
  DWORD sizeLimit;
  const wchar_t* failText;
  const wchar_t* catchLog;
  ListRow (*rowOf)(const CppSQLite3Query&);
};

ListRow castRow(const CppSQLite3Query& q) {
  return {number(q.getIntField(0)), text(q.fieldValue(1), kThemeLimit), text(q.fieldValue(2), kContentLimit),
          number(q.getIntField(3)), number(q.getIntField(4))};
}

// Makes six cells from five columns: an empty text goes out between issystem and modifytime, so
// this layout differs from castRow's.
ListRow themeRow(const CppSQLite3Query& q) {
  return {number(q.getIntField(0)),
          text(q.fieldValue(1), kThemeLimit),
          text(q.fieldValue(2), kContentLimit),
          number(q.getIntField(3)),
          text("", 0),
          number(q.getIntField(4))};
}

ListRow timeRow(const CppSQLite3Query& q) {
  return {number(q.getIntField(0)), number(q.getIntField(1)), text(q.fieldValue(2), kTimeLimit)};
}

const ListSpec kNomalCasts{
    "SELECT voiceid, theme, content,issystem, modifytime FROM main.tCast b WHERE b.voicetype = 1; ",
    5,
    32767,
    L"GetAllNomalCast fail.",
    L"CVoiceSev::doQueryNomalCast db catch error:%s",
    castRow};
const ListSpec kThemes{"SELECT voiceid, theme, content, issystem,modifytime FROM main.tCast WHERE voicetype = 0; ",
                       5,
                       64511,
                       L"doQueryTimeCast fail.",
                       L"CVoiceSev::doQueryTimeCast db catch error:%s",
                       themeRow};
const ListSpec kTimes{"SELECT id, voiceid, time FROM main.tTimeCast; ",   3,      32767, L"doQuerySetTimeCast fail.",
                      L"CVoiceSev::doQuerySetTimeCast db catch error:%s", timeRow};

// Reads the rows until their running size passes the list's limit (that row
// still counts) and writes those that fit into the reply.
void writeList(ExtrappDb& db, const ListSpec& spec, package& reply) {
  CppSQLite3Query query;
  if (!db.execSqlEx({spec.select}, query)) {
    reply.SetError(spec.failText);
    return;
  }
  // Nothing goes into the reply while rows are read, so an exception halfway leaves no partial
  // list in front of the error.
  std::vector<ListRow> rows;
  try {
    // An empty table is answered with an error, not with a count of 0.
    if (query.numFields() != spec.columns || query.eof()) {
      reply.SetError(L"no data.");
      return;
    }
    DWORD size = 0;
    for (; !query.eof() && size <= spec.sizeLimit; query.nextRow()) {
      rows.push_back(spec.rowOf(query));
      size += runningSize(rows.back());
    }
  } catch (const CppSQLite3Exception& e) {
    AfxLogWrite(AfxGetProgramLog(), spec.catchLog, Utf8ToWide(e.errorMessage()).c_str());
    reply.SetError(L"catch.");
    return;
  }
  // The number of rows that fit is not known yet, so a 0 holds its place until PatchU32.
  const DWORD countOffset = reply.Position();
  reply.WriteU32(0);
  DWORD written = 0;
  for (const ListRow& row : rows) {
    // Stops at the first row that does not fit, even if a later one would, so the client gets an
    // unbroken start of the result.
    if (reply.Position() + encodedSize(row) > reply.Capacity()) break;
    for (const ListCell& cell : row) cell.isText ? reply.WriteWStr(cell.text.c_str()) : reply.WriteU32(cell.number);
    ++written;
  }
  reply.PatchU32(countOffset, written);
}

}  // namespace

void VoiceCastStore::doQueryNomalCast(package& reply) { writeList(m_db, kNomalCasts, reply); }

void VoiceCastStore::doQueryTimeCast(package& reply) { writeList(m_db, kThemes, reply); }

void VoiceCastStore::doQuerySetTimeCast(package& reply) { writeList(m_db, kTimes, reply); }

// A failed query or a wrong column count leaves rows empty, and the client then reads a count of
// 0.
void VoiceCastStore::doQueryTextVoice(package& reply) {
  std::vector<ListRow> rows;
  CppSQLite3Query query;
  if (m_db.execSqlEx({"SELECT id,strVoiceText,strVoiceFilePath,nType FROM main.tTextVoice;"}, query) &&
      query.numFields() == 4) {
    for (; !query.eof(); query.nextRow())
      rows.push_back({number(query.getIntField(0)), text(query.fieldValue(1), kTextVoiceTextLimit),
                      text(query.fieldValue(2), kTextVoiceFileLimit), number(query.getIntField(3))});
  }
  reply.WriteU32(static_cast<DWORD>(rows.size()));
  for (const ListRow& row : rows)
    for (const ListCell& cell : row) cell.isText ? reply.WriteWStr(cell.text.c_str()) : reply.WriteU32(cell.number);
}

}  // namespace merix
