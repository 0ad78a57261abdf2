// SIGTERM, SIGINT and SIGHUP (a desktop's log-out, a terminal's Ctrl-C or hang-up, a script's
// kill) reach a window program as a posted message, so that its window thread ends the program
// the way the program's own exit does. The handler only writes a byte to a pipe; a watcher thread
// posts StopSignalMessage() (wParam: the signal) to the window named last. A signal that is
// ignored when the watch starts (a background job's SIGINT, nohup's SIGHUP) stays ignored.
#pragma once

#include <win/types.h>

#include <memory>

namespace win {

// The registered message "tolvane_stop_signal".
UINT StopSignalMessage();

// One watch at a time in a process.
class StopSignalWatch {
 public:
  StopSignalWatch();
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // Takes the signals from now on; false when the watcher cannot start (they keep what they had).
  bool Start();
  // The window that gets the message from now on. Once a signal has come, every window named later
  // gets it at once as well: a program between two windows (one closed, the next not made yet)
  // still ends.
  void PostTo(HWND hwnd);
  // Gives the signals back what they had and ends the watcher.
  void Stop();

 private:
  struct Watcher;
  std::unique_ptr<Watcher> m_watcher;
};

}  // namespace win
