// The seat client's costs, measured on a private X display: its start until its window is mapped,
// against the least GTK 3 dialog in interleaved pairs (the start-up benches' common measure), and
// against a minimal GTK 3 window with a status icon in the same run, CPU and memory while
// connected and idle, and the time to link again after the voice service ended the link.
//   bench_seat_client [idle seconds, default 60]
// Needs Xvfb. Prints one line per figure.
#include "window_start.h"

#include <merix/testing/x_server.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds (user + system) and resident kilobytes of a process.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
}

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The voice service's stand-in: a listener on 127.0.0.1 that accepts and keeps links.
struct Listener {
  int fd = -1;
  uint16_t port = 0;
  std::vector<int> links;
  bool Open(uint16_t at) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(at);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) return false;
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    return true;
  }
  // Waits for a link up to the time; true when one came. Bytes sent by seats are drained.
  bool Accept(int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return false;
    links.push_back(accept(fd, nullptr, nullptr));
    return links.back() >= 0;
  }
  void Drain() {
    char buffer[4096];
    for (int link : links)
      while (recv(link, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
      }
  }
  void Close() {
    for (int link : links) close(link);
    links.clear();
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

struct Measure {
  double cpuPercent;
  long rssKb;
};

Measure Idle(pid_t pid, int idleSeconds, Listener* service) {
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::seconds(idleSeconds)) {
    if (service) service->Drain();
    poll(nullptr, 0, 200);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return {100.0 * (CpuSeconds(pid) - cpu0) / wall, RssKb(pid)};
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  merix_testing::XServer x;
  if (access(merix_testing::XServer::kProgram, X_OK) != 0 || !x.Start("1280x800x24")) {
    std::fprintf(stderr, "needs Xvfb\n");
    return 77;
  }
  const std::string& display = x.Name();
  window_start::MapWatch watch(display);
  if (!watch.Open()) return 1;

  // The seat client's start-up while no service answers.
  Listener service;
  if (!service.Open(0)) return 1;
  const std::string home = std::filesystem::temp_directory_path() / ("seat-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home + "/config");
  std::filesystem::create_directories(home + "/run");
  std::filesystem::create_directory_symlink(window_start::Beside("skin"), home + "/skin");
  const window_start::Launch seat{
      window_start::Beside("tolvaneclient"),
      {},
      {{"DISPLAY", display}, {"TOLVANE_DISPLAY", "gtk"}, {"TOLVANE_HOME", home}, {"XDG_RUNTIME_DIR", home + "/run"}},
      "QelvoOrvessa-客户端"};
  std::ofstream(home + "/config/settings.ini") << "[config]\nserverip=127.0.0.1\nvoiceport=1\n";
  std::mt19937 order(std::random_device{}());
  const window_start::Comparison start =
      window_start::CompareStarts(watch, window_start::MinimalGtkDialog(display), seat, 9, order);

  // The yardstick of memory and idle CPU, and the same window without GDK's GL probe, which the
  // seat client switches off: the goals are checked against the latter, so that the probe's
  // driver does not flatter the seat client.
  window_start::Launch minimal{
      window_start::Beside("seat_bench_minimal_window"), {}, {{"DISPLAY", display}}, "minimal-tray-window"};
  Measure base, leanBase;
  {
    window_start::Running running = watch.Run(minimal);
    base = Idle(running.Pid(), idleSeconds, nullptr);
  }
  minimal.environment["GDK_GL"] = "disable";
  {
    window_start::Running running = watch.Run(minimal);
    leanBase = Idle(running.Pid(), 3, nullptr);
  }

  // The seat client linked to the stand-in service.
  std::ofstream(home + "/config/settings.ini") << "[config]\nserverip=127.0.0.1\nvoiceport=" << service.port << "\n";
  window_start::Running linkedSeat = watch.Run(seat);
  const bool linked = service.Accept(10000);
  const Measure client = Idle(linkedSeat.Pid(), idleSeconds, &service);

  // The service ends the seat's link, as a restarting hub does, and takes links again at once.
  for (int link : service.links) close(link);
  service.links.clear();
  const auto back = Clock::now();
  const bool relinked = service.Accept(10000);
  const double relinkSeconds = std::chrono::duration<double>(Clock::now() - back).count();
  linkedSeat = window_start::Running();
  service.Close();
  std::filesystem::remove_all(home);

  window_start::PrintComparison("seat client", start, 1.3);
  std::printf("minimal GTK window: idle CPU %.3f %%, RSS %ld kB\n", base.cpuPercent, base.rssKb);
  std::printf("  without GL probe: RSS %ld kB\n", leanBase.rssKb);
  std::printf("seat client:        idle CPU %.3f %%, RSS %ld kB (linked: %s)\n", client.cpuPercent, client.rssKb,
              linked ? "yes" : "no");
  std::printf("RSS above minimal %ld kB (%ld kB against the window with its GL probe; goal <= 30720)\n",
              client.rssKb - leanBase.rssKb, client.rssKb - base.rssKb);
  std::printf("idle CPU goal < 0.5 %%\n");
  std::printf("linked again after the service ended the link: %s in %.2f s (goal <= 3 s)\n", relinked ? "yes" : "no",
              relinkSeconds);
  return linked && relinked && start.Complete() ? 0 : 1;
}
