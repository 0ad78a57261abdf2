#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <win/message_loop.h>
#include <win/stop_signals.h>

namespace win {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes the signal's number to. Made once and never closed: a handler may run
// on any thread at any moment, and a closed descriptor's number could by then name another file.
std::atomic<int> g_wakeRead{-1}, g_wakeWrite{-1};

void OnStopSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = write(g_wakeWrite.load(std::memory_order_relaxed), &number, 1);
  errno = saved;
}

bool MakeWakePipe() {
  static const bool made = [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
    return true;
  }();
  return made;
}

// The last signal's number among the bytes waiting in the pipe; 0 when none waits.
int DrainWakePipe() {
  int last = 0;
  unsigned char bytes[64];
  for (ssize_t n; (n = read(g_wakeRead, bytes, sizeof bytes)) > 0;) last = bytes[n - 1];
  return last;
}

}  // namespace

UINT StopSignalMessage() {
  static const UINT message = RegisterWindowMessageW(L"tolvane_stop_signal");
  return message;
}

struct StopSignalWatch::Watcher {
  int stop[2] = {-1, -1};
  std::atomic<HWND> target{nullptr};
  std::atomic<int> signal{0};  // the last that came; 0 before any
  std::vector<std::pair<int, struct sigaction>> before;
  std::thread thread;

  ~Watcher() {
    for (const auto& [number, action] : before) sigaction(number, &action, nullptr);
    if (thread.joinable()) {
      [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
      thread.join();
    }
    for (int fd : stop)
      if (fd >= 0) close(fd);
  }

  void Run() {
    for (;;) {
      pollfd waits[2] = {{stop[0], POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) continue;
      if (waits[0].revents) return;
      const int last = DrainWakePipe();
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
  if (!MakeWakePipe()) return false;
  DrainWakePipe();  // what came after an earlier watch stopped looking
  auto watcher = std::make_unique<Watcher>();
  if (pipe2(watcher->stop, O_CLOEXEC) != 0) return false;
  StopSignalMessage();  // registered before the watcher thread names it
  Watcher* running = watcher.get();
  watcher->thread = std::thread([running] { running->Run(); });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int number : kStopSignals) sigaddset(&action.sa_mask, number);
  for (const int number : kStopSignals) {
    struct sigaction had {};
    if (sigaction(number, nullptr, &had) != 0 || had.sa_handler == SIG_IGN) continue;
    if (sigaction(number, &action, nullptr) == 0) watcher->before.emplace_back(number, had);
  }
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
