// A stop that socket waits can see: a descriptor that stays readable from Raise until Reset, so
// a connection attempt or a receive wait polled together with it ends as soon as its owner stops.
#pragma once

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void Raise();
  void Reset();
  bool Raised() const;
  // Readable while raised; -1 when none could be made (then nothing is ever cut short).
  int Fd() const { return m_fd; }

 private:
  const int m_fd;
};
