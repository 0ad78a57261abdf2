#pragma once
#include <server/db/sql_statement.h>

#include <win/types.h>

#include <string>

class package;

namespace merix {

class ExtrappDb;
class TimeCastScheduler;

// The broadcasts of "config\voice.db": common broadcasts, timed-broadcast themes and their
// times, text voices, and the rows every fresh database starts with. It keeps no state of its
// own (the database locks itself); edits of timed broadcasts reach the scheduler.
class VoiceCastStore {
 public:
  VoiceCastStore(ExtrappDb& db, TimeCastScheduler& timeCasts);

  bool InitSystemTables();
  bool InitTimeCast();

  void doQueryNomalCast(package& reply);
  void doQueryTimeCast(package& reply);
  void doQuerySetTimeCast(package& reply);
  void doQueryTextVoice(package& reply);
  void doDeleteNomalCast(package& request, package& reply);
  void doAddNomalCast(package& request);
  void doModifyNomalCast(package& request);
  void doAddTimeCastTheme(package& request, package& reply);
  void doModifyTimeCastTheme(package& request, package& reply);
  void doDeleteTimeCast(package& request, package& reply);
  void doAddCastTime(package& request, package& reply);
  void doModifyCastTime(package& request, package& reply);
  void doDeleteCastTime(package& request, package& reply);
  void doSaveTextVoice(package& request);
  void doDeleteTextVoice(package& request);

 private:
  bool CastExists(DWORD voiceid, DWORD voicetype);
  bool ThemeExists(const std::wstring& theme, DWORD voicetype);
  int FindThemeId(const std::wstring& theme);
  int FindCastTimeId(DWORD voiceid, const std::wstring& time);
  bool SysSetExists();
  bool WriteCast(const SqlStatement& statement);
  bool FirstInt(const SqlStatement& statement, int& value);

  ExtrappDb& m_db;
  TimeCastScheduler& m_timeCasts;
};

}  // namespace merix
