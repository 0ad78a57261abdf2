/*
 * Decodes the voice service's broadcast replies and holds the resulting records for several
 * threads. The readers take fields strictly in wire order, so the order of their read calls is the
 * format itself. A reader builds its result apart from the store, so a reply that throws halfway
 * leaves CastRecords as it was. The store keeps broadcasts and themes in lists searched from the
 * front, and times of day in a map by row id, where voiceid ties a row to its theme. Whole lists
 * replace the first two, while time rows go in one at a time.
 */
#include "replies/cast_records.h"

#include <monitor/list_cut.h>
#include <net/protocol/voice_commands.h>

#include <algorithm>
#include <cwctype>
#include <iterator>

namespace {

std::wstring ReadTitle(package& reader) {
  wchar_t text[100] = {};
  reader.ReadWStr100(text);
  return text;
}

// The rows of a list reply that start within the service's package; a longer list loses the rest.
template <class Row, class ReadRow>
std::vector<Row> ReadListRows(package& reader, DWORD command, ReadRow readRow) {
  // The count is only the service's claim, so no memory is reserved from it. With a count of 500
  // and ListRowFits refusing at 120, the result has 120 rows and LogListCut is given 120 and 500.
  const DWORD count = reader.ReadU32();
  std::vector<Row> rows;
  DWORD read = 0;
  // The fit is asked before a row, not within it: a row once started is read to its end or throws,
  // and the rows gathered so far go with the exception.
  for (; read < count && ListRowFits(reader, read); ++read) rows.push_back(readRow(reader));
  LogListCut(command, read, count);
  return rows;
}

}  // namespace

std::wstring ReadLongText(package& reader) {
  wchar_t text[1024] = {};
  reader.ReadWStr1023(text);
  return text;
}

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // The sizes must be compared first: this form of std::equal walks b for the length of a and
  // would run past the end of a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// The reverse search's base() stands one behind the last character kept. For " ab " first is at 1
// and last.base() at 3, which gives "ab". For blanks only, first is at the end and last.base() at
// the beginning, so the test fails and the text is empty.
std::wstring TrimSpace(const std::wstring& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c); });
  const auto last = std::find_if_not(text.rbegin(), text.rend(), [](wchar_t c) { return std::iswspace(c); });
  return first < last.base() ? std::wstring(first, last.base()) : std::wstring();
}

std::vector<tagNomalCastInfo> ReadNomalCasts(package& reader) {
  return ReadListRows<tagNomalCastInfo>(reader, CMD_QUERY_NOMALCAST, [](package& from) {
    tagNomalCastInfo cast;
    cast.id = static_cast<int>(from.ReadU32());
    cast.title = ReadTitle(from);
    cast.content = ReadLongText(from);
    cast.issystem = static_cast<int>(from.ReadU32());
    cast.modifytime = static_cast<int>(from.ReadU32());
    return cast;
  });
}

std::vector<merix::tagTimeCastInfo> ReadTimeCasts(package& reader) {
  return ReadListRows<merix::tagTimeCastInfo>(reader, CMD_QUERY_TIMECAST, [](package& from) {
    merix::tagTimeCastInfo theme;
    theme.id = static_cast<int>(from.ReadU32());
    theme.title = ReadTitle(from);
    theme.content = ReadLongText(from);
    theme.issystem = static_cast<int>(from.ReadU32());
    // The times stand between the system flag and the modification time on the wire, so they must
    // be read here for modifytime to be right. isnew is not in the reply and keeps 0.
    theme.times = ReadLongText(from);
    theme.modifytime = static_cast<int>(from.ReadU32());
    return theme;
  });
}

namespace {

// One row layout serves both the list reply and the reply to an added row. issystem is not part of
// it and stays 0.
tagSetTimeCastCmd ReadTimeRow(package& reader) {
  tagSetTimeCastCmd row;
  row.id = reader.ReadU32();
  row.voiceid = reader.ReadU32();
  row.time = ReadLongText(reader);
  return row;
}

}  // namespace

std::vector<tagSetTimeCastCmd> ReadTimeRows(package& reader) {
  return ReadListRows<tagSetTimeCastCmd>(reader, CMD_QUERY_SETTIMECAST, ReadTimeRow);
}

std::optional<tagSetTimeCastCmd> ReadAddedTimeRow(package& reader) {
  // On a zero result byte the rest of the body is left unread.
  if (reader.ReadByte() == 0) return std::nullopt;
  return ReadTimeRow(reader);
}

std::optional<DWORD> ReadIdIfDone(package& reader) {
  if (reader.ReadByte() == 0) return std::nullopt;
  return reader.ReadU32();
}

void CastRecords::ReplaceNomalCasts(std::vector<tagNomalCastInfo> casts) {
  AutoLock hold(m_lock);
  // The list was built before the lock was taken, so no package is decoded while other threads
  // wait.
  m_nomalCasts = std::move(casts);
}

std::vector<tagNomalCastInfo> CastRecords::NomalCasts() const {
  AutoLock hold(m_lock);
  return m_nomalCasts;
}

// Hands out a copy, since a pointer into the list would dangle as soon as another thread replaced
// or erased rows.
std::optional<tagNomalCastInfo> CastRecords::FindNomalCast(int id) const {
  AutoLock hold(m_lock);
  for (const tagNomalCastInfo& cast : m_nomalCasts)
    if (cast.id == id) return cast;
  return std::nullopt;
}

void CastRecords::AppendNomalCast(const tagNomalCastInfo& cast) {
  AutoLock hold(m_lock);
  // Ids are not checked here: a broadcast appended twice is listed twice, FindNomalCast gives the
  // earlier one, and RemoveNomalCast erases both.
  m_nomalCasts.push_back(cast);
}

void CastRecords::RemoveNomalCast(int id) {
  AutoLock hold(m_lock);
  std::erase_if(m_nomalCasts, [id](const tagNomalCastInfo& cast) { return cast.id == id; });
}

void CastRecords::ReplaceThemes(std::vector<merix::tagTimeCastInfo> themes) {
  AutoLock hold(m_lock);
  m_themes = std::move(themes);
}

std::vector<merix::tagTimeCastInfo> CastRecords::Themes() const {
  AutoLock hold(m_lock);
  return m_themes;
}

std::optional<merix::tagTimeCastInfo> CastRecords::FindThemeById(int id) const {
  AutoLock hold(m_lock);
  for (const merix::tagTimeCastInfo& theme : m_themes)
    if (theme.id == id) return theme;
  return std::nullopt;
}

std::optional<merix::tagTimeCastInfo> CastRecords::FindThemeByTitle(const std::wstring& title) const {
  AutoLock hold(m_lock);
  for (const merix::tagTimeCastInfo& theme : m_themes)
    if (EqualsIgnoringCase(theme.title, title)) return theme;
  return std::nullopt;
}

bool CastRecords::IsSystemTheme(int id) const {
  // FindThemeById takes and releases the lock itself, so none is held here; the answer is that of
  // the moment of the copy. An unknown id counts as not built in.
  const auto theme = FindThemeById(id);
  return theme && theme->issystem != 0;
}

std::wstring CastRecords::GetThemeTitle(int id) const {
  const auto theme = FindThemeById(id);
  return theme ? theme->title : std::wstring();
}

// Removes the theme alone. Its time rows stay until RemoveThemeTimes is called with the same id.
void CastRecords::RemoveTheme(int id) {
  AutoLock hold(m_lock);
  std::erase_if(m_themes, [id](const merix::tagTimeCastInfo& theme) { return theme.id == id; });
}

void CastRecords::PutTimeRow(const tagSetTimeCastCmd& row) {
  AutoLock hold(m_lock);
  const auto known = m_timeRows.find(row.id);
  // If row 7 belongs to theme 3 and a row 7 for theme 5 at "08:00" arrives, the row stays with
  // theme 3 and only its time becomes "08:00".
  if (known != m_timeRows.end())
    known->second.time = row.time;
  else
    m_timeRows.emplace(row.id, row);
}

void CastRecords::SetRowTime(DWORD id, const std::wstring& time) {
  AutoLock hold(m_lock);
  const auto known = m_timeRows.find(id);
  // An unknown id is ignored, whereas PutTimeRow would add it.
  if (known != m_timeRows.end()) known->second.time = time;
}

void CastRecords::RemoveTimeRow(DWORD id) {
  AutoLock hold(m_lock);
  m_timeRows.erase(id);
}

void CastRecords::RemoveThemeTimes(int themeId) {
  AutoLock hold(m_lock);
  // The map is keyed by row id, not by theme, so finding a theme's rows means walking all of them.
  std::erase_if(m_timeRows,
                [themeId](const auto& entry) { return entry.second.voiceid == static_cast<DWORD>(themeId); });
}

std::vector<tagSetTimeCastCmd> CastRecords::TimeRows() const {
  AutoLock hold(m_lock);
  std::vector<tagSetTimeCastCmd> rows;
  std::transform(m_timeRows.begin(), m_timeRows.end(), std::back_inserter(rows),
                 [](const auto& entry) { return entry.second; });
  return rows;
}

std::wstring CastRecords::GetRowTime(DWORD id) const {
  AutoLock hold(m_lock);
  const auto known = m_timeRows.find(id);
  // An empty text can mean an unknown row as well as a row whose time is empty.
  return known != m_timeRows.end() ? known->second.time : std::wstring();
}

// Appends to out without clearing it, in ascending row id. The result tells whether this call
// added something, not whether out holds anything.
bool CastRecords::GetThemeTimes(int themeId, std::vector<std::wstring>& out) const {
  AutoLock hold(m_lock);
  bool any = false;
  for (const auto& [id, row] : m_timeRows) {
    if (row.voiceid != static_cast<DWORD>(themeId)) continue;
    out.push_back(row.time);
    any = true;
  }
  return any;
}

bool CastRecords::ThemeHasTimes(int themeId) const {
  std::vector<std::wstring> times;
  return GetThemeTimes(themeId, times);
}
