// One seat address that calls the staff and chats with the front desk ten times a second each,
// on a thread of its own, for as long as it lives; its own client would wait the call interval.
#pragma once
#include <win/types.h>

#include <atomic>
#include <string>
#include <thread>

class CallingSeat {
 public:
  CallingSeat(const std::string& address, WORD voicePort);
  ~CallingSeat();
  CallingSeat(const CallingSeat&) = delete;
  CallingSeat& operator=(const CallingSeat&) = delete;

  long Calls() const { return m_calls; }
  long Chats() const { return m_chats; }

 private:
  void Run(const std::string& address, WORD voicePort);

  std::atomic<bool> m_done{false};
  std::atomic<long> m_calls{0}, m_chats{0};
  std::thread m_thread;
};
