// Threads whose handles are waitable (signalled when the thread ends).
#pragma once

#include <win/types.h>

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef unsigned (*BEGINTHREADEX_PROC)(void* parameter);

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 4;

// Starts a thread at once (CREATE_SUSPENDED is refused). The stack size 0 means the default.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
uintptr_t _beginthreadex(void* security, unsigned stackSize, BEGINTHREADEX_PROC start, void* parameter, unsigned flags,
                         unsigned* threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Sleeps for real time.
void Sleep(DWORD milliseconds);
