// A wait on a socket that another thread can cut short by raising a StopSignal.
#pragma once

#include <net/stop_signal.h>

namespace agentconfig {

// Waits until fd is readable (true), the signal is raised or the time is over (false).
bool WaitReadable(int fd, const StopSignal& wake, int milliseconds);

}  // namespace agentconfig
