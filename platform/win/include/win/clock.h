// The one clock of the system: real time plus an offset that tests can move.
//
// The offset applies to the tick counters and to the wall clock alike. Tests set it in-process;
// when the environment variable TOLVANE_CLOCK_FILE names a file, its content (decimal
// milliseconds) replaces the offset whenever the file changes, so a test can move the clock of a
// running process from outside.
#pragma once

#include <win/types.h>

// Milliseconds since an arbitrary start; the 32-bit form wraps after about 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);  // UTC
void GetSystemTimeAsFileTime(LPFILETIME time);

// Sets the offset (milliseconds) of this process; the clock file, when named, still wins on change.
void ClockSetOffset(LONGLONG milliseconds);
void ClockAdvance(LONGLONG milliseconds);
LONGLONG ClockGetOffset();
// Called after this process moves its clock (ClockSetOffset, ClockAdvance), so that waits for a
// time on it end at once; one listener per process.
void ClockSetMoveListener(void (*listener)());
// True when the clock follows the clock file: its moves are only seen by reading the clock.
bool ClockFollowsFile();

// Wall clock: seconds and milliseconds since 1970-01-01 UTC.
LONGLONG ClockNowSeconds();
LONGLONG ClockNowMilliseconds();

// Conversions between seconds since 1970 and the local calendar time.
void ClockSecondsToLocal(LONGLONG seconds, LPSYSTEMTIME local);
LONGLONG ClockLocalToSeconds(const SYSTEMTIME& local);
void ClockSecondsToUtc(LONGLONG seconds, LPSYSTEMTIME utc);

// FILETIME (100 ns since 1601, UTC) to and from milliseconds since 1970.
LONGLONG FileTimeToUnixMilliseconds(const FILETIME& time);
FILETIME UnixMillisecondsToFileTime(LONGLONG milliseconds);
