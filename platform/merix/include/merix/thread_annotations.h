// Clang's thread-safety attributes; other compilers see nothing. A Clang build with
// -Wthread-safety turns the lock rules written with these into compile errors.
#pragma once

#if defined(__clang__)
#define TOLVANE_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TOLVANE_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TOLVANE_THREAD_ATTRIBUTE(capability(x))
// For a guard class whose constructor takes the lock and whose destructor releases it.
#define SCOPED_CAPABILITY TOLVANE_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TOLVANE_THREAD_ATTRIBUTE(guarded_by(x))
// Guards the data a pointer points to, where GUARDED_BY guards the variable itself.
#define PT_GUARDED_BY(x) TOLVANE_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) TOLVANE_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) TOLVANE_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
// The caller must hold the lock before the call and still holds it afterwards.
#define REQUIRES(...) TOLVANE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TOLVANE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TOLVANE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The first argument is the return value that means the lock was taken.
#define TRY_ACQUIRE(...) TOLVANE_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
// The caller must not hold the lock, as when the function takes it itself.
#define EXCLUDES(...) TOLVANE_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TOLVANE_THREAD_ATTRIBUTE(lock_returned(x))
// Switches the checks off inside one function's body.
#define NO_THREAD_SAFETY_ANALYSIS TOLVANE_THREAD_ATTRIBUTE(no_thread_safety_analysis)
