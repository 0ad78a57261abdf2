/*
 * Follows each seat in the shared table and decides when an evasion begins, runs and ends. RunPass
 * is the periodic step: a seat online at the diskless side but not at the billing side, and
 * neither locked, white nor an administrator's, is evading. Other methods end or save evasions on
 * outside events, such as seats going offline or names joining the white list. Ended evasions pass
 * through SaveEvasion into the history's queue, and Flush then writes them to the database. The
 * table's lock guards the seats throughout.
 */
#include <server/cloud/evasion_watch.h>

#include <unordered_set>

#include <net/package.h>
#include <server/cloud/name_text.h>
#include <server/cloud/evasion_history.h>
#include <server/cloud/white_list.h>

#include <server/cloud/cloud_log.h>

namespace merix {

EvasionWatch::EvasionWatch(SeatTable& table, EvasionHistory& history, WhiteList& whiteList)
    : m_table(table), m_history(history), m_whiteList(whiteList) {}

void EvasionWatch::SetTimeout(int configured) {
  DWORD value = static_cast<DWORD>(configured);
  m_timeout = value < kMinTimeout ? kMinTimeout : value;
}

bool EvasionWatch::SaveEvasion(const tagCloudClientInfo& seat) {
  // An evasion must last longer than the timeout to be kept: with a timeout of 60, one of 60 is
  // dropped and one of 61 is queued.
  if (seat.duration <= m_timeout) return false;
  m_history.Add({seat.name, seat.ip, seat.mac, seat.begin, seat.last, seat.duration});
  return true;
}

void EvasionWatch::EndEvasion(tagCloudClientInfo& seat, DWORD now) {
  // Measure comes first because SaveEvasion judges by the duration and stores the last time. The
  // mark is cleared even when the evasion was too short to save.
  seat.Measure(now);
  SaveEvasion(seat);
  seat.OnEvasion = 0;
}

bool EvasionWatch::RunPass(DWORD now, bool debug) {
  AutoLock lock(Table().Lock());
  // An empty table returns before the Flush at the end, so rows still queued wait for another
  // call.
  if (Table().Map().empty()) return false;
  for (auto& entry : Table().Map()) {
    tagCloudClientInfo& seat = *entry.second;
    std::wstring ip = IpText(seat.ip);
    if (debug) {
      CloudLog(L"staut{IP:%s AssistOnline:%d CoundOnline:%d WhiteUser:%d Lock:%d Amin:%d OnEvasion:%d}", ip.c_str(),
               seat.AssistOnline, seat.CoundOnline, seat.WhiteUser, seat.Lock, seat.Amin, seat.OnEvasion);
    }
    if (!seat.CoundOnline) continue;
    // Here 0 is the result that means a listed name. The white list is asked on every pass, so a
    // seat can count as white without its WhiteUser flag being set.
    if (m_whiteList.IsWhiteUser(seat.name) == 0 || seat.Amin || seat.WhiteUser) {
      if (seat.OnEvasion) {
        EndEvasion(seat, now);
        if (seat.Amin)
          CloudLog(L"IP:%s->evasion,save db,(变为超级管理员，逃费变成不逃费)", ip.c_str());
        else
          CloudLog(L"IP:%s->evasion,save db,(变为白名单，逃费变成不逃费)", ip.c_str());
      }
      continue;
    }
    // Tested after the white and administrator case, so a seat that is both is logged under that
    // reason. A locked seat can neither begin nor continue an evasion.
    if (seat.Lock) {
      if (seat.OnEvasion) {
        EndEvasion(seat, now);
        CloudLog(L"IP:%s->evasion,save db,(变为锁屏，逃费变成不逃费)", ip.c_str());
      }
      continue;
    }
    // From here the seat is online, unlocked and not exempt, so OnEvasion and AssistOnline alone
    // decide: 0/0 begins an evasion, 1/1 ends it, 1/0 extends it, and 0/1 needs nothing.
    if (!seat.OnEvasion && !seat.AssistOnline) {
      seat.OnEvasion = 1;
      seat.begin = seat.last = now;
      seat.duration = 0;
      CloudLog(L"IP:%s->begin evasion(无盘在线，计费不在线，并且没有锁屏)", ip.c_str());
    } else if (seat.OnEvasion && seat.AssistOnline) {
      EndEvasion(seat, now);
      CloudLog(L"IP:%s->begin not evasion,save db,(没有锁屏,无盘在线，计费在线)", ip.c_str());
    } else if (seat.OnEvasion) {
      seat.Measure(now);
      if (debug) CloudLog(L"IP:%s->evasionning,(正在逃费中...)", ip.c_str());
    }
  }
  Flush();
  return true;
}

void EvasionWatch::CloseAll(DWORD now) {
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) {
    tagCloudClientInfo& seat = *entry.second;
    seat.Measure(now);
    if (seat.OnEvasion) SaveEvasion(seat);
    seat.OnEvasion = 0;
    // The seat's next span starts where this one stopped, so time already accounted for is not
    // measured twice.
    seat.begin = seat.last;
  }
  Flush();
}

void EvasionWatch::SaveRunning(DWORD now) {
  // A seat locked, white or an administrator's since the last pass ran an evasion until then,
  // which that pass would have saved: so is it here.
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) {
    tagCloudClientInfo& seat = *entry.second;
    if (seat.OnEvasion) {
      // Unlike CloseAll, this leaves OnEvasion and begin as they are: the evasion is saved as it
      // stands but not ended.
      seat.Measure(now);
      SaveEvasion(seat);
    }
  }
  Flush();
}

// Takes no lock and does not flush: the caller holds the table's lock and calls Flush once after
// its loop. OnEvasion must be read before the flags are cleared, or a running evasion would be
// lost.
void EvasionWatch::TakeOffline(tagCloudClientInfo& seat, DWORD now) {
  seat.Measure(now);
  if (seat.OnEvasion) SaveEvasion(seat);
  seat.CoundOnline = seat.OnEvasion = seat.Lock = seat.WhiteUser = 0;
  seat.begin = seat.last;
}

void EvasionWatch::TakeAllOffline(DWORD now) {
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) TakeOffline(*entry.second, now);
  Flush();
}

void EvasionWatch::ClearTable(DWORD now) {
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) {
    tagCloudClientInfo& seat = *entry.second;
    // Running evasions are ended and queued before the map is cleared, since the seats hold their
    // only record.
    if (seat.OnEvasion) EndEvasion(seat, now);
  }
  Flush();
  Table().Map().clear();
}

namespace {

std::unordered_set<std::wstring> CaseFoldedNames(const std::vector<std::wstring>& names) {
  std::unordered_set<std::wstring> folded;
  for (const std::wstring& name : names) folded.insert(CaseFoldedName(name));
  return folded;
}

}  // namespace

void EvasionWatch::WhiteUsersAdded(const std::vector<std::wstring>& names, DWORD now) {
  // Names are folded once into a set, before the lock is taken, so each seat costs one lookup and
  // letter case does not matter.
  const std::unordered_set<std::wstring> white = CaseFoldedNames(names);
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) {
    tagCloudClientInfo& seat = *entry.second;
    if (!white.contains(CaseFoldedName(seat.name))) continue;
    seat.WhiteUser = 1;
    if (seat.OnEvasion) EndEvasion(seat, now);
  }
  Flush();
}

void EvasionWatch::WhiteUsersDeleted(const std::vector<std::wstring>& names) {
  const std::unordered_set<std::wstring> deleted = CaseFoldedNames(names);
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) {
    // Only the flag is cleared here; whether the seat now evades is left to the next RunPass.
    if (deleted.contains(CaseFoldedName(entry.second->name))) entry.second->WhiteUser = 0;
  }
}

DWORD EvasionWatch::WriteCurrent(package& reply) {
  // What follows the list: the history count.
  constexpr DWORD kTrailer = 4;
  DWORD countOffset = reply.Position();
  reply.WriteU32(0);
  DWORD count = 0;
  AutoLock lock(Table().Lock());
  for (auto& entry : Table().Map()) {
    const tagCloudClientInfo& seat = *entry.second;
    if (!seat.OnEvasion || seat.duration < m_timeout) continue;
    std::wstring name = CutText(seat.name, kListedTextMax);
    // Length prefix, two bytes a character, terminator, four numbers and the flag byte: a 5-letter
    // name gives 4 + 10 + 2 + 16 + 1 = 33. A seat that does not fit ends the list, and the patched
    // count covers just the seats written.
    DWORD size = 4 + 2 * static_cast<DWORD>(name.size()) + 2 + 4 * 4 + 1;
    if (reply.Position() + size + kTrailer > reply.Capacity()) {
      CloudNoise(L"CCloudSev::OnReceive[CMD_QUERY_EVASION]->list cut at %u seats.", count);
      break;
    }
    reply.WriteWStr(name.c_str());
    reply.WriteU32(seat.ip);
    reply.WriteU32(seat.begin);
    reply.WriteU32(seat.last);
    reply.WriteU32(seat.duration);
    reply.WriteByte(seat.OnEvasion);
    ++count;
  }
  reply.PatchU32(countOffset, count);
  return count;
}

DWORD EvasionWatch::CountCurrent() {
  AutoLock lock(Table().Lock());
  DWORD count = 0;
  for (auto& entry : Table().Map()) {
    if (entry.second->OnEvasion && entry.second->duration > m_timeout) ++count;
  }
  return count;
}

// Callers in this class hold the table's lock here, and the history takes its own inside it. That
// order must stay the same everywhere, or two threads could block each other.
void EvasionWatch::Flush() { m_history.Flush(); }

}  // namespace merix
