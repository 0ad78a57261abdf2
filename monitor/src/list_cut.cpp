#include <monitor/list_cut.h>

#include <monitor/rows_dropped_log.h>
#include <net/lock.h>
#include <win/clock.h>

#include <cwchar>
#include <map>
#include <memory>

namespace {

// One log per list: its lines are told apart by the command that fills it.
RowsDroppedLog& ListLog(DWORD command) {
  static CriticalSectionEx lock;
  static std::map<DWORD, std::unique_ptr<RowsDroppedLog>> logs;
  AutoLock hold(lock);
  std::unique_ptr<RowsDroppedLog>& log = logs[command];
  if (!log) {
    wchar_t what[64];
    std::swprintf(what, 64, L"UIMainView::OnNetMsg->list 0x%X", static_cast<unsigned>(command));
    log = std::make_unique<RowsDroppedLog>(what);
  }
  return *log;
}

}  // namespace

void LogListCut(DWORD command, size_t kept, size_t announced) {
  if (announced > kept) ListLog(command).Dropped(announced - kept, kept, GetTickCount64());
}
