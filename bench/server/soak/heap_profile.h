// A heap profile of a running process: heaptrack attached to it, the profile written once the
// process ends, to be read with heaptrack_print.
#pragma once
#include <sys/types.h>

#include <string>

class HeapProfile {
 public:
  // Attaches heaptrack to the process and waits until it is in; the profile goes to
  // output.zst, heaptrack's own messages to output.log.
  HeapProfile(pid_t pid, const std::string& output);
  // Waits, boundedly, for heaptrack to write the profile: end the process first.
  ~HeapProfile();
  HeapProfile(const HeapProfile&) = delete;
  HeapProfile& operator=(const HeapProfile&) = delete;

  bool Attached() const { return m_attached; }
  const std::string& Output() const { return m_output; }
  const std::string& Log() const { return m_log; }

 private:
  const std::string m_output, m_log;
  pid_t m_heaptrack = -1;
  bool m_attached = false;
};
