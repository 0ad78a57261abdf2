/*
 * Reports a fatal signal on standard error, then lets the signal's default action end the process.
 */
#include <merix/host/service_host.h>

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace {

void onFatalSignal(int signal) {
  // Only async-signal-safe calls here.
  char text[] = "sorvanehub: fatal signal   \n";
  // Two digits replace the last blanks before the newline: signal 11 gives "11", signal 6 gives
  // "06".
  text[sizeof text - 4] = static_cast<char>('0' + signal / 10);
  text[sizeof text - 3] = static_cast<char>('0' + signal % 10);
  (void)!write(STDERR_FILENO, text, sizeof text - 1);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void AfxInstallCrashFilter() {
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, onFatalSignal);
}
