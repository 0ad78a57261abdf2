// SIGTERM, SIGINT and SIGHUP (a desktop's log-out, a terminal's Ctrl-C or hang-up, a script's
// kill) reach a window program as a posted message, so that its window thread ends the program
// the way the program's own exit does. No handler runs: the signals are held in every thread and a
// watcher thread reads them from a signal descriptor, then posts StopSignalMessage() (wParam: the
// signal) to the window named last. A signal that is ignored when the program holds them (a
// background job's SIGINT, nohup's SIGHUP) stays ignored.
#pragma once

#include <win/types.h>

#include <memory>

namespace win {

// The registered message "tolvane_stop_signal".
UINT StopSignalMessage();

// Holds the signals in the calling thread and every thread it makes from then on. Called before the
// program makes any thread (its application object's construction), so that no thread takes them
// by their default action; one that comes before the watch starts waits for it. A forked child
// gets them back.
void HoldStopSignals();

// One watch at a time in a process.
class StopSignalWatch {
 public:
  StopSignalWatch();
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // Holds the signals (if that was not done yet) and starts the watcher; false when it cannot.
  bool Start();
  // The window that gets the message from now on. Once a signal has come, every window named later
  // gets it at once as well: a program between two windows (one closed, the next not made yet)
  // still ends.
  void PostTo(HWND hwnd);
  // Ends the watcher. The signals stay held: one more that comes while the program ends changes
  // nothing.
  void Stop();

 private:
  struct Watcher;
  std::unique_ptr<Watcher> m_watcher;
};

}  // namespace win
