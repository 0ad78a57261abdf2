/*
 * Writes a text report when a fatal signal arrives, then ends the process. Install runs first and
 * prepares the path prefix, the alternate stack and the handlers, all kept in globals because a
 * signal handler gets no context of its own. OnFatalSignal adds the local time to the prefix,
 * opens that file and fills it through WriteText and WriteNumber, which need no heap.
 */
#include <monitor/mini_dumper.h>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Everything the handler needs is prepared at installation: it may only call async-signal-safe
// functions (localtime_r is the one exception, read before any lock it could need is taken).
char g_pathPrefix[PATH_MAX];
std::atomic<bool> g_installed{false};
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
alignas(16) char g_alternateStack[64 * 1024];

void WriteText(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest; an error ends it
    // quietly.
    const ssize_t written = write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void WriteNumber(int fd, long value) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  // Negated as unsigned, because negating the smallest long would overflow.
  unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // The loop runs at least once so that 0 prints a digit. Digits come out backwards: 120 gives 0,
  // 2, 1 and is turned round below.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  char text[26];
  int at = 0;
  if (negative) text[at++] = '-';
  while (n) text[at++] = digits[--n];
  text[at] = 0;
  WriteText(fd, text);
}

void OnFatalSignal(int signo, siginfo_t* info, void*) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char path[PATH_MAX + 64];
  snprintf(path, sizeof path, "%s.%d-%02d-%02d %02d-%02d-%02d.dmp", g_pathPrefix, local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    WriteText(fd, "signal: ");
    WriteNumber(fd, signo);
    WriteText(fd, " (");
    WriteText(fd, sigabbrev_np(signo) ? sigabbrev_np(signo) : "?");
    WriteText(fd, ")\nfault address: ");
    WriteNumber(fd, static_cast<long>(reinterpret_cast<intptr_t>(info ? info->si_addr : nullptr)));
    // Linux thread names take at most 16 bytes with their terminator, so the buffer stays
    // terminated.
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    WriteText(fd, "\nthread: ");
    WriteNumber(fd, static_cast<long>(syscall(SYS_gettid)));
    WriteText(fd, " (");
    WriteText(fd, name);
    WriteText(fd, ")\nbacktrace:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
  }
  // _exit skips exit handlers and static destructors, which could hang or fault in a broken
  // process. The status follows the shell's convention: SIGSEGV, 11, gives 139.
  _exit(128 + signo);
}

}  // namespace

void MiniDumper::Install(const std::string& folder) {
  // The first call wins; a later one returns at once, even with another folder.
  if (g_installed.exchange(true)) return;
  char program[PATH_MAX] = {};
  // readlink adds no terminator, so one byte is held back for it. On failure program stays empty
  // and the fixed name below is used.
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length > 0) program[length] = 0;
  const char* slash = std::strrchr(program, '/');
  const std::string file = slash ? slash + 1 : "tolvanemonitor";
  // An empty folder means the program's own: /opt/app/monitor gives the prefix "/opt/app/monitor".
  // A given folder is joined as it stands, so it has to end with a slash: "/tmp/" gives
  // "/tmp/monitor".
  const std::string where =
      folder.empty() && slash ? std::string(program, static_cast<size_t>(slash + 1 - program)) : folder;
  snprintf(g_pathPrefix, sizeof g_pathPrefix, "%s%s", where.c_str(), file.c_str());
  // backtrace loads its unwinder on first use: do that now, not inside the handler.
  void* warm[1];
  backtrace(warm, 1);
  stack_t stack{};
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  sigaltstack(&stack, nullptr);  // a stack overflow still gets its report
  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  // SA_RESETHAND restores the default action on entry, so the same fault inside the handler ends
  // the process instead of looping.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signo : kSignals) sigaction(signo, &action, nullptr);
}

bool MiniDumper::IsInstalled() { return g_installed.load(); }
