// Named logs: "log/<name>.log" in the program folder, one line per write, starting with the local
// date and time. Formats follow the Windows wide printf: %s takes a wide text, %S a narrow one.
#pragma once

#include <win/types.h>

// A handle to the named log, or nullptr when it cannot be opened. The first log a process opens
// is its program log (see AfxGetProgramLog) until it is closed.
HANDLE AfxLogOpen(LPCWSTR name);
// Writes one line; a null or closed handle writes nothing. Safe from any thread.
void AfxLogWrite(HANDLE log, LPCWSTR format, ...);
// Writes one line about what a peer did wrong or a limit it met (a bad package, a refused
// command, a full table): such lines take the day's noise budget of the log, never the room of
// the lines that matter, so that no flood of them can silence the log.
void AfxLogNoise(HANDLE log, LPCWSTR format, ...);
// Closes the log and sets *log to nullptr.
void AfxLogClose(HANDLE* log);

// The program log, for library code that logs on the program's behalf; nullptr when none is open.
HANDLE AfxGetProgramLog();
