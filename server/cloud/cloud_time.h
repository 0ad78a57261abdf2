#pragma once
#include <win/clock.h>

namespace merix {

// Seat times are 32-bit seconds since 1970 of the system's one clock.
inline DWORD CloudNow() { return static_cast<DWORD>(ClockNowSeconds()); }

}  // namespace merix
