#pragma once
#include <string>
#include <vector>

#include <net/socket_ex.h>
#include <net/thread_ex.h>
#include <server/cloud/remote_db.h>

namespace merix {

// The one link of the plug-in to the café system's remote database module: kept alive by a
// heartbeat every 5 seconds, reconnected by its own thread, used one statement at a time.
class DbManager : public ThreadEx, public IRemoteDb {
 public:
  static constexpr DWORD kCycle = 5000;
  static constexpr DWORD kClockCheckMs = 100;

  // The plug-in's one link (sDbMgr in the log texts), created on first use.
  static DbManager& Instance();

  explicit DbManager(WORD port);
  ~DbManager() override;

  // Connects (a failure is logged and left to the thread) and starts the thread, which runs
  // until stopEvent (the plug-in's, borrowed as the thread's stop event) is signalled. True in
  // every case.
  bool Init(HANDLE stopEvent);
  // Stops the thread (signalling its stop event) and closes the link.
  void Uninit();

  bool Heartbeat();
  // A closed link fails at once: reconnecting is the thread's task.
  bool ExecuteSQL(const std::wstring& sql, std::vector<BYTE>* reply, std::wstring* error) override;

 protected:
  DWORD OnRunThread() override;

 private:
  SocketEx m_sock;
  WORD m_port;
  ULONGLONG m_cycleStart = 0;  // set before the thread starts, read by it only
};

}  // namespace merix
