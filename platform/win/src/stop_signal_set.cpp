/*
 * Collects those of SIGTERM, SIGINT and SIGHUP that the process does not ignore, as nohup makes it
 * ignore SIGHUP.
 */
#include <win/stop_signal_set.h>

#include <initializer_list>

namespace win {

sigset_t StopSignalsNotIgnored() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, signal);
  }
  return set;
}

}  // namespace win
