// The signals that end a program: SIGTERM, SIGINT and SIGHUP (a log-out or a script's kill, a
// terminal's Ctrl-C, its hang-up).
#pragma once

#include <csignal>

namespace win {

// Those of them not ignored now. A program holds and waits for these alone: one ignored at its
// start (a background job's SIGINT, nohup's SIGHUP) stays ignored, where held it would still reach
// the wait.
sigset_t StopSignalsNotIgnored();

}  // namespace win
