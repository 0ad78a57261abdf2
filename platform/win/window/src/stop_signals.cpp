#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <win/message_loop.h>
#include <win/stop_signal_set.h>
#include <win/stop_signals.h>

namespace win {
namespace {

// The signals this process holds: those not ignored when it began to hold them. Written once, by
// the first hold, before any thread reads it.
sigset_t g_held;
bool g_holding = false;

void GiveBackInForkedChild() { pthread_sigmask(SIG_UNBLOCK, &g_held, nullptr); }

}  // namespace

void HoldStopSignals() {
  if (!g_holding) {
    g_holding = true;
    g_held = StopSignalsNotIgnored();
    pthread_atfork(nullptr, nullptr, &GiveBackInForkedChild);
  }
  pthread_sigmask(SIG_BLOCK, &g_held, nullptr);
}

UINT StopSignalMessage() {
  static const UINT message = RegisterWindowMessageW(L"tolvane_stop_signal");
  return message;
}

struct StopSignalWatch::Watcher {
  int signals = -1;
  int stop[2] = {-1, -1};
  std::atomic<HWND> target{nullptr};
  std::atomic<int> signal{0};  // the last that came; 0 before any
  std::thread thread;

  ~Watcher() {
    if (thread.joinable()) {
      [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
      thread.join();
    }
    for (int fd : {signals, stop[0], stop[1]})
      if (fd >= 0) close(fd);
  }

  // The last signal's number among those waiting; 0 when none waits.
  int TakeSignals() {
    int last = 0;
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) == sizeof info) last = static_cast<int>(info.ssi_signo);
    return last;
  }

  void Run() {
    for (;;) {
      pollfd waits[2] = {{stop[0], POLLIN, 0}, {signals, POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) continue;
      if (waits[0].revents) return;
      const int last = TakeSignals();
      if (!last) continue;
      signal = last;
      if (const HWND hwnd = target) PostMessageW(hwnd, StopSignalMessage(), static_cast<WPARAM>(last), 0);
    }
  }
};

StopSignalWatch::StopSignalWatch() = default;
StopSignalWatch::~StopSignalWatch() { Stop(); }

bool StopSignalWatch::Start() {
  Stop();
  HoldStopSignals();
  auto watcher = std::make_unique<Watcher>();
  watcher->signals = signalfd(-1, &g_held, SFD_NONBLOCK | SFD_CLOEXEC);
  if (watcher->signals < 0 || pipe2(watcher->stop, O_CLOEXEC) != 0) return false;
  StopSignalMessage();  // registered before the watcher thread names it
  Watcher* running = watcher.get();
  watcher->thread = std::thread([running] { running->Run(); });
  m_watcher = std::move(watcher);
  return true;
}

void StopSignalWatch::PostTo(HWND hwnd) {
  if (!m_watcher) return;
  m_watcher->target = hwnd;
  if (const int last = m_watcher->signal; last && hwnd)
    PostMessageW(hwnd, StopSignalMessage(), static_cast<WPARAM>(last), 0);
}

void StopSignalWatch::Stop() { m_watcher.reset(); }

}  // namespace win
