#pragma once
#include <net/lock.h>
#include <net/stop_signal.h>
#include <merix/thread_annotations.h>
#include <net/thread_ex.h>
#include <win/types.h>

#include <deque>
#include <optional>
#include <string>

namespace merix {

class VoiceRegistry;

// The service's own link to the voice end's job port: timed broadcasts and call announcements
// go out on it, to the address of the voice end's last hello. Jobs wait in one bounded queue that
// a thread of its own serves in order, so that a voice end that is slow, silent or gone never
// holds up a handler or a scheduler pass; a full queue drops its oldest job. Only that thread
// touches the connection. The queue's lock is taken last: nothing but the log is taken under it.
class VoiceEndLink : private ThreadEx {
 public:
  static constexpr size_t kMaxQueuedJobs = 64;

  VoiceEndLink(VoiceRegistry& registry, WORD port, size_t maxQueuedJobs = kMaxQueuedJobs);
  ~VoiceEndLink() override;

  // Starts the thread that serves the queue; false when it cannot.
  bool Start();
  // Ends the thread at once, an exchange under way included, and drops the jobs still waiting.
  void Stop() override;

  // Queues one job and returns; a full queue drops its oldest job first (the first drop after
  // the queue was last empty is logged).
  void PushToVoiceEnd(const std::string& json, DWORD command) EXCLUDES(m_lock);
  // True once no job waits and none is being sent, within the time.
  bool WaitUntilIdle(DWORD milliseconds);

 private:
  struct Job {
    DWORD command;
    std::string json;
  };

  DWORD OnRunThread() override;
  std::optional<Job> NextJob() EXCLUDES(m_lock);
  // One job to the voice end; true when it answered with status 0. The serving thread only.
  bool Exchange(const Job& job);
  void CloseConnection();

  VoiceRegistry& m_registry;
  const WORD m_port;
  const size_t m_maxQueuedJobs;
  CriticalSectionEx m_lock;
  std::deque<Job> m_jobs GUARDED_BY(m_lock);
  bool m_busy GUARDED_BY(m_lock) = false;      // a job taken from the queue is being sent
  bool m_dropping GUARDED_BY(m_lock) = false;  // a drop was logged since the queue was last empty
  const HANDLE m_queued;                       // automatic reset: a job was queued
  const HANDLE m_idle;                         // manual reset: set while nothing waits or is sent
  StopSignal m_stop;                           // ends a connection attempt or a wait on the voice end
  // The serving thread's alone (and Stop's, once that thread has ended).
  SOCKET m_socket = INVALID_SOCKET;
  bool m_failing = false;  // the last exchange failed: its line is logged once per run of failures
};

}  // namespace merix
