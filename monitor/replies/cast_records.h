// The broadcasts the voice service holds, as the broadcast page keeps them: common broadcasts,
// timed-broadcast themes and the times of day at which a theme is spoken; the readers of the
// service's list replies; and the store the page and its dialogs share.
#pragma once

#include <net/lock.h>
#include <net/package.h>
#include <win/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct tagNomalCastInfo {
  int id = 0;  // 0 until the service has stored it
  std::wstring title;
  std::wstring content;
  int issystem = 0;  // a built-in broadcast: played, never edited or deleted
  int modifytime = 0;
};

namespace merix {
struct tagTimeCastInfo {
  int id = 0;
  std::wstring title;
  std::wstring content;
  std::wstring times;  // "HH:MM|HH:MM", filled only by the timed-broadcast dialog
  int issystem = 0;
  BYTE isnew = 0;
  int modifytime = 0;
};
}  // namespace merix

struct tagSetTimeCastCmd {
  DWORD id = 0;
  DWORD voiceid = 0;
  DWORD issystem = 0;
  std::wstring time;
};

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b);
std::wstring TrimSpace(const std::wstring& text);

// A text of up to 1023 characters (contents, times), as the replies carry it.
std::wstring ReadLongText(package& reader);

// Each reader takes the whole reply or throws ("package out of range"): a reply that ends early
// or breaks a text's limit changes nothing. The list readers keep the rows that start within the
// service's package (monitor/list_cut.h) and drop the rest of a longer list with a log line.
std::vector<tagNomalCastInfo> ReadNomalCasts(package& reader);       // 0xA001
std::vector<merix::tagTimeCastInfo> ReadTimeCasts(package& reader);  // 0xA002
std::vector<tagSetTimeCastCmd> ReadTimeRows(package& reader);        // 0xA024
std::optional<tagSetTimeCastCmd> ReadAddedTimeRow(package& reader);  // 0xA00A; none when nothing was added
// 0xA004, 0xA00B, 0xA017: the id behind a result byte; none when the service refused.
std::optional<DWORD> ReadIdIfDone(package& reader);

// Shared by the page, its dialogs and whoever reads the page's state. Every call takes the lock
// for its own run only and hands out copies: no caller keeps the lock while a window runs, so
// replies are never held up by an open dialog.
class CastRecords {
 public:
  void ReplaceNomalCasts(std::vector<tagNomalCastInfo> casts);
  std::vector<tagNomalCastInfo> NomalCasts() const;
  std::optional<tagNomalCastInfo> FindNomalCast(int id) const;
  bool HasNomalCast(int id) const { return FindNomalCast(id).has_value(); }
  void AppendNomalCast(const tagNomalCastInfo& cast);
  void RemoveNomalCast(int id);

  void ReplaceThemes(std::vector<merix::tagTimeCastInfo> themes);
  std::vector<merix::tagTimeCastInfo> Themes() const;
  std::optional<merix::tagTimeCastInfo> FindThemeById(int id) const;
  std::optional<merix::tagTimeCastInfo> FindThemeByTitle(const std::wstring& title) const;
  bool IsSystemTheme(int id) const;
  std::wstring GetThemeTitle(int id) const;
  void RemoveTheme(int id);

  // A known row id keeps its record and takes only the new time.
  void PutTimeRow(const tagSetTimeCastCmd& row);
  void SetRowTime(DWORD id, const std::wstring& time);
  void RemoveTimeRow(DWORD id);
  void RemoveThemeTimes(int themeId);
  std::vector<tagSetTimeCastCmd> TimeRows() const;  // ascending id
  std::wstring GetRowTime(DWORD id) const;
  bool GetThemeTimes(int themeId, std::vector<std::wstring>& out) const;
  bool ThemeHasTimes(int themeId) const;

 private:
  mutable CriticalSectionEx m_lock;
  std::vector<tagNomalCastInfo> m_nomalCasts GUARDED_BY(m_lock);
  std::vector<merix::tagTimeCastInfo> m_themes GUARDED_BY(m_lock);
  std::map<DWORD, tagSetTimeCastCmd> m_timeRows GUARDED_BY(m_lock);
};
