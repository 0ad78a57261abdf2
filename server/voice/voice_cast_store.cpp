/*
 * Carries out the requests that change broadcasts, play times and saved text voices. A handler
 * parses the JSON body, checks ids, names or limits, writes to the database and, if it has a
 * reply, reports the outcome. Common broadcasts and timed themes share tCast and are told apart by
 * voicetype, 1 and 0, while tTimeCast links play times to a theme's voiceid. The scheduler is
 * called after a successful write, so it is not told of changes the database refused.
 */
#include <server/voice/voice_cast_store.h>

#include <server/db/extrapp_db.h>
#include <server/voice/time_cast_scheduler.h>
#include <server/voice/voice_json.h>
#include <server/voice/voice_limits.h>

#include <merix/log.h>
#include <net/json/json_body.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <win/unicode.h>

#include "voice_sql.h"

namespace merix {

namespace {

const char* const kReplaceCastWithId =
    "REPLACE INTO main.tCast ('voiceid','theme', 'content', 'voicetype', 'modifytime', 'issystem')  "
    "VALUES(?,?, ?, ?, ?, ?);";
const char* const kReplaceCastNewId =
    "REPLACE INTO main.tCast ('theme', 'content', 'voicetype', 'modifytime', 'issystem')  VALUES(?, ?, ?, ?, ?);";

struct CastRequest {
  int voiceId;
  std::wstring theme;
  std::wstring content;
  bool system;
};

CastRequest readCastRequest(package& request, size_t themeLimit) {
  const Json::Value body = ReadJsonRequest(request);
  return {JsonInt(body, "voice_id"), RequestText(body, "voice_theme", themeLimit),
          RequestText(body, "voice_content", kContentLimit), JsonBool(body, "voice_sys")};
}

// Values are bound in the column order of kReplaceCastWithId. REPLACE rewrites the whole row, so
// every column is supplied, and modifytime becomes the current time.
SqlStatement castWithId(const CastRequest& cast, DWORD voicetype, bool system) {
  return {kReplaceCastWithId,
          {SqlU32(cast.voiceId), SqlText(cast.theme), SqlText(cast.content), SqlU32(voicetype), SqlU32(NowSeconds()),
           SqlU32(system)}};
}

// Leaves out the request's voice_id, so the database assigns one.
SqlStatement castNewId(const CastRequest& cast, DWORD voicetype) {
  return {kReplaceCastNewId,
          {SqlText(cast.theme), SqlText(cast.content), SqlU32(voicetype), SqlU32(NowSeconds()), SqlU32(cast.system)}};
}

void logCatch(const wchar_t* handler) { AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::%s catch(...)", handler); }

}  // namespace

VoiceCastStore::VoiceCastStore(ExtrappDb& db, TimeCastScheduler& timeCasts) : m_db(db), m_timeCasts(timeCasts) {}

void VoiceCastStore::doDeleteNomalCast(package& request, package& reply) {
  int voiceId = 0;
  bool ok = false;
  try {
    voiceId = JsonInt(ReadJsonRequest(request), "voice_id");
    // A negative id skips the database and is answered with 0 and the same id.
    ok = voiceId >= 0 && WriteCast({"DELETE FROM main.tCast WHERE voiceid=?;", {SqlU32(voiceId)}});
  } catch (...) {
    logCatch(L"doDeleteNomalCast");
    return;  // an unreadable request is answered with the header alone
  }
  reply.WriteByte(ok);
  reply.WriteU32(static_cast<DWORD>(voiceId));
}

// A theme name that a user's common broadcast already has ends the request without a write.
// Otherwise a known voice_id overwrites that broadcast, and an unknown one adds a row under a new
// id.
void VoiceCastStore::doAddNomalCast(package& request) {
  try {
    const CastRequest cast = readCastRequest(request, kThemeLimit);
    if (ThemeExists(cast.theme, 1)) return;
    WriteCast(CastExists(cast.voiceId, 1) ? castWithId(cast, 1, cast.system) : castNewId(cast, 1));
  } catch (...) {
    logCatch(L"doAddNomalCast");
  }
}

// Unlike adding, this creates nothing: an id that is not a common broadcast is ignored. The theme
// is held to its own limit, kModifiedThemeLimit.
void VoiceCastStore::doModifyNomalCast(package& request) {
  try {
    const CastRequest cast = readCastRequest(request, kModifiedThemeLimit);
    if (CastExists(cast.voiceId, 1)) WriteCast(castWithId(cast, 1, cast.system));
  } catch (...) {
    logCatch(L"doModifyNomalCast");
  }
}

// Adding a theme that exists already writes nothing and answers with an id found by name. After a
// write the name is looked up too, since WriteCast does not return the new id. The client gets 0
// if the write failed or the request was unreadable, and -1 if the name is not found.
void VoiceCastStore::doAddTimeCastTheme(package& request, package& reply) {
  int result = 0;
  try {
    const CastRequest cast = readCastRequest(request, kThemeLimit);
    const bool written = ThemeExists(cast.theme, 0) || WriteCast(castNewId(cast, 0));
    result = written ? FindThemeId(cast.theme) : 0;
  } catch (...) {
    logCatch(L"doAddTimeCastTheme");
    result = 0;
  }
  reply.WriteI32(result);
}

void VoiceCastStore::doModifyTimeCastTheme(package& request, package& reply) {
  int voiceId = 0;
  bool ok = false;
  try {
    const CastRequest cast = readCastRequest(request, kThemeLimit);
    voiceId = cast.voiceId;
    // A request that marks itself as a system cast is refused, and the row is written with
    // issystem 0.
    ok = CastExists(cast.voiceId, 0) && !cast.system && WriteCast(castWithId(cast, 0, false));
    // One theme can have several play times, so the timed casts are loaded anew instead of a
    // single row.
    if (ok) m_timeCasts.LoadTimeCast();
  } catch (...) {
    logCatch(L"doModifyTimeCastTheme");
    reply.WriteByte(0);  // an unreadable request is answered with one byte 0
    return;
  }
  reply.WriteByte(ok);
  reply.WriteU32(static_cast<DWORD>(voiceId));
}

void VoiceCastStore::doDeleteTimeCast(package& request, package& reply) {
  int voiceId = 0;
  bool ok = false;
  try {
    const Json::Value body = ReadJsonRequest(request);
    voiceId = JsonInt(body, "voice_id");
    JsonText(body, "voice_theme");
    // Play times and theme go in one transaction, so a failure cannot leave times that point to a
    // deleted theme.
    ok = voiceId >= 0 &&
         m_db.ExecInTransaction({{"DELETE FROM main.tTimeCast WHERE voiceid=?;", {SqlU32(voiceId)}},
                                 {"DELETE FROM main.tCast WHERE voiceid=? AND voicetype=0;", {SqlU32(voiceId)}}}) != 0;
    if (ok) m_timeCasts.EraseTimeCastsOfVoice(voiceId);
  } catch (...) {
    logCatch(L"doDeleteTimeCast");
    reply.WriteByte(0);  // an unreadable request is answered with one byte 0
    return;
  }
  reply.WriteByte(ok);
  reply.WriteU32(static_cast<DWORD>(voiceId));
}

// The INSERT binds the new pair, the same pair for the duplicate check, the voiceid for its own
// count, and then the two limits. The counts must be below the limits, so a broadcast that already
// has kTimeRowsPerBroadcast times gets no more.
void VoiceCastStore::doAddCastTime(package& request, package& reply) {
  try {
    const Json::Value body = ReadJsonRequest(request);
    const int voiceId = JsonInt(body, "voice_id");
    JsonBool(body, "voice_sys");
    const std::wstring time = RequestText(body, "voice_time", kTimeLimit);
    // One statement checks and adds, so that two consoles adding at once cannot pass the limits.
    const bool ok =
        WriteCast({"INSERT INTO main.tTimeCast('voiceid','time') SELECT ?,? "
                   "WHERE NOT EXISTS (SELECT 1 FROM main.tTimeCast WHERE voiceid=? AND time=?) "
                   "AND (SELECT COUNT(*) FROM main.tTimeCast WHERE voiceid=?) < ? "
                   "AND (SELECT COUNT(*) FROM main.tTimeCast) < ?;",
                   {SqlU32(voiceId), SqlText(time), SqlU32(voiceId), SqlText(time), SqlU32(voiceId),
                    SqlU32(kTimeRowsPerBroadcast), SqlU32(kTimeRowsInAll)}});
    // Stays 0 in the reply if nothing was added, also when the time was there already.
    int id = 0;
    if (ok) {
      id = FindCastTimeId(voiceId, time);
      m_timeCasts.LoadTimeCastRow(id);
    } else if (FindCastTimeId(voiceId, time) < 0) {
      AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::doAddCastTime->too many times, refused.(voiceid=%d,max=%d,all=%d)",
                  voiceId, kTimeRowsPerBroadcast, kTimeRowsInAll);
    }
    reply.WriteByte(ok);
    reply.WriteU32(static_cast<DWORD>(id));
    reply.WriteU32(static_cast<DWORD>(voiceId));
    reply.WriteWStr(time.c_str());
  } catch (...) {
    logCatch(L"doAddCastTime");
    // Goes back over any fields already written, so that the reply holds a single 0 byte after the
    // header.
    reply.SetPosition(PACKAGE_HEADER_SIZE);
    reply.WriteByte(0);
  }
}

// Success is told by the id and time in the reply; a lone 0 means failure. The voice_id must
// belong to a timed theme, and REPLACE then rewrites the time row stored under id.
void VoiceCastStore::doModifyCastTime(package& request, package& reply) {
  try {
    const Json::Value body = ReadJsonRequest(request);
    const int id = JsonInt(body, "id");
    const int voiceId = JsonInt(body, "voice_id");
    JsonBool(body, "voice_sys");
    const std::wstring time = RequestText(body, "voice_time", kTimeLimit);
    const bool ok =
        CastExists(voiceId, 0) && WriteCast({"REPLACE INTO main.tTimeCast('id','voiceid','time')VALUES(?,?,?);",
                                             {SqlU32(id), SqlU32(voiceId), SqlText(time)}});
    if (!ok) {
      reply.WriteU32(0);
      return;
    }
    reply.WriteU32(static_cast<DWORD>(id));
    reply.WriteWStr(time.c_str());
    m_timeCasts.LoadTimeCastRow(id);
  } catch (...) {
    logCatch(L"doModifyCastTime");
    reply.SetPosition(PACKAGE_HEADER_SIZE);
    reply.WriteU32(0);
  }
}

void VoiceCastStore::doDeleteCastTime(package& request, package& reply) {
  int id = 0;
  bool ok = false;
  try {
    id = JsonInt(ReadJsonRequest(request), "id");
    ok = id >= 0 && WriteCast({"DELETE FROM main.tTimeCast WHERE id=?;", {SqlU32(id)}});
    // The scheduler drops this one time by its row id; the theme and its other times stay.
    if (ok) m_timeCasts.EraseTimeCast(id);
  } catch (...) {
    logCatch(L"doDeleteCastTime");
    reply.WriteByte(0);  // an unreadable request is answered with one byte 0
    return;
  }
  reply.WriteByte(ok);
  reply.WriteU32(static_cast<DWORD>(id));
}

// Row ids run from 1 to 10, so an id of 0 or 11 is dropped without a write. Saving under a used id
// replaces that text.
void VoiceCastStore::doSaveTextVoice(package& request) {
  if (request.Command() != CMD_TEXT_VOICE) return;  // voice-end jobs sent here are only acknowledged
  try {
    const Json::Value body = ReadJsonRequest(request);
    const int id = JsonInt(body, "id");
    const std::wstring text = RequestText(body, "voice_txt");
    const std::wstring file = RequestText(body, "voice_filename");
    // A row longer than the list reply can carry would break that list for good.
    if (id < 1 || id > 10 || Utf16Length(text) > kTextVoiceTextLimit || Utf16Length(file) > kTextVoiceFileLimit) return;
    WriteCast({"REPLACE INTO main.tTextVoice('id','strVoiceText','strVoiceFilePath','nType')VALUES(?,?, ?, ?);",
               {SqlU32(id), SqlText(text), SqlText(file), SqlU32(0)}});
  } catch (...) {
    logCatch(L"doSaveTextVoice");
  }
}

// The row id comes as "voice_id" here, while saving reads it from "id".
void VoiceCastStore::doDeleteTextVoice(package& request) {
  try {
    const int id = JsonInt(ReadJsonRequest(request), "voice_id");
    if (id >= 1 && id <= 10) WriteCast({"DELETE FROM main.tTextVoice WHERE id=?;", {SqlU32(id)}});
  } catch (...) {
    logCatch(L"doDeleteTextVoice");
  }
}

}  // namespace merix
