/*
 * Tests events, mutexes, critical sections and threads through the calls a program would make,
 * mostly by letting a second thread or a forked child meet an object the test holds or signals.
 * Helper threads return their finding as an exit code, which the test reads after waiting for the
 * thread handle. Short sleeps give other threads time to reach their wait. Arguments passed to
 * threads often live on the test's stack, so the test waits for those threads before it returns.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include <win/error.h>
#include <win/named_object.h>
#include <win/sync.h>
#include <win/thread.h>

namespace {

// One reset mode with the outcome that tells it from the other.
struct EventCase {
  BOOL manualReset;
  DWORD secondWait;  // result of a second wait after one successful wait
};

class EventResetTest : public testing::TestWithParam<EventCase> {};

TEST_P(EventResetTest, SignalReleasesWaitersAsItsResetModeSays) {
  HANDLE event = CreateEventW(nullptr, GetParam().manualReset, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // A timeout of 0 polls: the event starts unsignalled, so this returns at once.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // A manual event is still signalled here, while the first wait used up the signal of an
  // automatic one.
  EXPECT_EQ(WaitForSingleObject(event, 0), GetParam().secondWait);
  EXPECT_TRUE(ResetEvent(event));
  // A timeout above 0 goes through the timed sleep as well as the first check.
  EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(Modes, EventResetTest,
                         testing::Values(EventCase{TRUE, WAIT_OBJECT_0}, EventCase{FALSE, WAIT_TIMEOUT}),
                         [](const auto& info) { return info.param.manualReset ? "Manual" : "Automatic"; });

TEST(Wait, SetFromAnotherThreadWakesAnInfiniteWait) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID e) -> DWORD {
        // Lets the main thread fall asleep first. If it is late, the result is the same, since the
        // event stays signalled until a wait takes it.
        Sleep(20);
        SetEvent(static_cast<HANDLE>(e));
        return 7;
      },
      event, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  // A thread handle is signalled when the thread ends, so the exit code read next is final.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
  CloseHandle(event);
}

TEST(Wait, AnyReportsTheFirstSignalledAndAllNeedsEveryOne) {
  HANDLE events[3];
  // Manual reset, so that successful waits use nothing up and the signals add up from step to
  // step.
  for (auto& e : events) e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), WAIT_TIMEOUT);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(events[1]);
  // Events 1 and 2 are both signalled now, and the lower index is reported.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  // Event 0 is still missing, so a wait for all runs out.
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 10), WAIT_TIMEOUT);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
  for (auto& e : events) CloseHandle(e);
}

TEST(Wait, AutoResetEventWakesExactlyOneOfManyWaiters) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  // Shared by the four threads from this stack frame, which the wait for all of them below keeps
  // alive long enough.
  struct Arg {
    HANDLE event;
    std::atomic<int>* woken;
  } arg{event, &woken};
  HANDLE threads[4];
  for (auto& t : threads)
    t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
          auto* a = static_cast<Arg*>(p);
          // The three threads that get no signal give up after 300 ms and leave the count alone.
          if (WaitForSingleObject(a->event, 300) == WAIT_OBJECT_0) ++*a->woken;
          return 0;
        },
        &arg, 0, nullptr);
  // Time for the four threads to start waiting; it must stay well below their 300 ms timeout.
  Sleep(50);
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(woken.load(), 1);
  for (auto& t : threads) CloseHandle(t);
  CloseHandle(event);
}

TEST(Wait, BadHandlesFail) {
  // Created signalled, so a wait that still reached the closed event would succeed and not merely
  // time out.
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_FALSE(SetEvent(nullptr));
  // A count of 0 is refused before the handle array is looked at.
  EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // The owner enters a second time, which is why two leaves follow at the end.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID s) -> DWORD { return TryEnterCriticalSection(static_cast<LPCRITICAL_SECTION>(s)) ? 1 : 0; },
      &section, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  // A value the thread cannot return, so a failed query would not pass for the expected 0.
  DWORD entered = 9;
  GetExitCodeThread(thread, &entered);
  EXPECT_EQ(entered, 0u);
  CloseHandle(thread);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

TEST(Mutex, IsOwnedRecursivelyByOneThread) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  // The mutex was created owned, so this wait takes a second level: two releases succeed and the
  // third finds no owner.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), 20); }, mutex, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  EXPECT_EQ(result, WAIT_TIMEOUT);
  CloseHandle(thread);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(mutex);
}

TEST(Mutex, NamedMutexHeldByAnotherProcessReportsAlreadyExists) {
  const std::wstring name = L"TolvaneTest" + std::to_wstring(getpid());
  HANDLE mine = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  // Reports whether a new process finds the name taken. The child reads the error before
  // CloseHandle can change it. When the name is free the child creates the mutex itself, so its
  // close must remove the name again.
  const auto childSees = [&]() {
    const pid_t child = fork();
    if (child == 0) {
      HANDLE other = CreateMutexW(nullptr, TRUE, name.c_str());
      const bool exists = other && GetLastError() == ERROR_ALREADY_EXISTS;
      if (other) CloseHandle(other);
      _exit(exists ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WEXITSTATUS(status) == 1;
  };
  EXPECT_TRUE(childSees());
  // The name is backed by a file that exists just as long as someone holds the mutex; the checks
  // follow it through both holders.
  const std::string file = win::NamedObjectPath(name.c_str(), ".mutex");
  EXPECT_EQ(access(file.c_str(), F_OK), 0);
  CloseHandle(mine);
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "the name outlives its last holder";
  EXPECT_FALSE(childSees());
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "the name outlives the child that took it";
}

TEST(Thread, BeginThreadExRunsAndReportsItsResult) {
  unsigned id = 0;
  unsigned half = 21;
  // The handle comes back as an integer, with 0 for failure, and is cast before it can be waited
  // on. The thread doubles 21 to 42.
  const uintptr_t handle = _beginthreadex(
      nullptr, 0, [](void* p) -> unsigned { return *static_cast<unsigned*>(p) * 2; }, &half, 0, &id);
  ASSERT_NE(handle, 0u);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  HANDLE thread = reinterpret_cast<HANDLE>(handle);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 42u);
  CloseHandle(thread);
}

TEST(Thread, ClosingTheHandleLeavesTheThreadRunning) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID e) -> DWORD {
        Sleep(20);
        SetEvent(static_cast<HANDLE>(e));
        return 0;
      },
      done, 0, nullptr);
  // Gives up the handle while the thread still sleeps; the event shows that it went on to the end.
  CloseHandle(thread);
  // Bounded, so a thread that died would fail the test instead of hanging it.
  EXPECT_EQ(WaitForSingleObject(done, 2000), WAIT_OBJECT_0);
  CloseHandle(done);
}

}  // namespace
