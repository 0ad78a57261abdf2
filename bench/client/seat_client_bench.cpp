// The seat client's costs, measured against a minimal GTK 3 window with a status icon in the same
// run on a private X display: start-up until the window shows (median of five starts), CPU and memory while connected
// and idle, and the time to link again after the voice service ended the link.
//   bench_seat_client [idle seconds, default 60]
// Needs Xvfb and xdotool. Prints one line per figure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string Beside(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env) {
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  for (auto& s : env) e.push_back(s.data());
  a.push_back(nullptr);
  e.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), e.data()) == 0 ? pid : -1;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Seconds from now until a visible window with the name shows.
double SecondsUntilWindow(const std::string& display, const std::string& name, Clock::time_point since) {
  const std::string command =
      "DISPLAY=" + display + " timeout 30 xdotool search --sync --onlyvisible --name " + name + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - since).count();
}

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

// The median over a few starts of the seconds until the program's window shows; each run ends.
double MedianStart(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& display, const std::string& window) {
  constexpr int kRuns = 5;
  std::vector<double> seconds;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(argv, env);
    seconds.push_back(SecondsUntilWindow(display, window, t0));
    End(pid);
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[kRuns / 2];
}

struct Measure {
  double startSeconds;
  double cpuPercent;
  long rssKb;
};

Measure Idle(pid_t pid, double startSeconds, int idleSeconds, Listener* service) {
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::seconds(idleSeconds)) {
    if (service) service->Drain();
    poll(nullptr, 0, 200);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return {startSeconds, 100.0 * (CpuSeconds(pid) - cpu0) / wall, RssKb(pid)};
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t xvfb =
      Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {});
  close(fds[1]);
  std::string display = ":";
  for (char c; read(fds[0], &c, 1) == 1 && c != '\n';) display += c;
  close(fds[0]);
  if (xvfb < 0 || display == ":") {
    std::fprintf(stderr, "needs Xvfb\n");
    return 77;
  }

  // The yardstick, and the same window without GDK's GL probe, which the seat client switches
  // off: the goals are checked against the latter, so that the probe's driver does not flatter
  // the seat client.
  const std::vector<std::string> minimalProgram{Beside("seat_bench_minimal_window")};
  const std::vector<std::string> minimalEnv{"DISPLAY=" + display}, leanEnv{"DISPLAY=" + display, "GDK_GL=disable"};
  const double minimalStart = MedianStart(minimalProgram, minimalEnv, display, "minimal-tray-window");
  const double leanStart = MedianStart(minimalProgram, leanEnv, display, "minimal-tray-window");
  const pid_t minimal = Spawn(minimalProgram, minimalEnv);
  SecondsUntilWindow(display, "minimal-tray-window", Clock::now());
  const Measure base = Idle(minimal, minimalStart, idleSeconds, nullptr);
  End(minimal);
  const pid_t lean = Spawn(minimalProgram, leanEnv);
  SecondsUntilWindow(display, "minimal-tray-window", Clock::now());
  const Measure leanBase = Idle(lean, leanStart, 3, nullptr);
  End(lean);

  // The seat client: its start-up while no service answers, then linked to the stand-in service.
  Listener service;
  if (!service.Open(0)) return 1;
  const std::string home = std::filesystem::temp_directory_path() / ("seat-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home + "/config");
  std::filesystem::create_directories(home + "/run");
  std::filesystem::create_directory_symlink(Beside("skin"), home + "/skin");
  const std::vector<std::string> seatProgram{Beside("tolvaneclient")};
  const std::vector<std::string> seatEnv{"DISPLAY=" + display, "TOLVANE_DISPLAY=gtk", "TOLVANE_HOME=" + home,
                                         "XDG_RUNTIME_DIR=" + home + "/run"};
  std::ofstream(home + "/config/settings.ini") << "[config]\nserverip=127.0.0.1\nvoiceport=1\n";
  const double seatStart = MedianStart(seatProgram, seatEnv, display, "QelvoOrvessa");
  std::ofstream(home + "/config/settings.ini") << "[config]\nserverip=127.0.0.1\nvoiceport=" << service.port << "\n";
  const pid_t seat = Spawn(seatProgram, seatEnv);
  SecondsUntilWindow(display, "QelvoOrvessa", Clock::now());
  const bool linked = service.Accept(10000);
  const Measure client = Idle(seat, seatStart, idleSeconds, &service);

  // The service ends the seat's link, as a restarting hub does, and takes links again at once.
  for (int link : service.links) close(link);
  service.links.clear();
  const auto back = Clock::now();
  const bool relinked = service.Accept(10000);
  const double relinkSeconds = std::chrono::duration<double>(Clock::now() - back).count();
  End(seat);
  service.Close();
  End(xvfb);
  std::filesystem::remove_all(home);

  std::printf("minimal GTK window: start %.3f s, idle CPU %.3f %%, RSS %ld kB\n", base.startSeconds, base.cpuPercent,
              base.rssKb);
  std::printf("  without GL probe: start %.3f s, RSS %ld kB\n", leanBase.startSeconds, leanBase.rssKb);
  std::printf("seat client:        start %.3f s, idle CPU %.3f %%, RSS %ld kB (linked: %s)\n", client.startSeconds,
              client.cpuPercent, client.rssKb, linked ? "yes" : "no");
  std::printf("start ratio %.2f (%.2f against the window with its GL probe; goal <= 1.5)\n",
              leanBase.startSeconds > 0 ? client.startSeconds / leanBase.startSeconds : 0.0,
              base.startSeconds > 0 ? client.startSeconds / base.startSeconds : 0.0);
  std::printf("RSS above minimal %ld kB (%ld kB against the window with its GL probe; goal <= 30720)\n",
              client.rssKb - leanBase.rssKb, client.rssKb - base.rssKb);
  std::printf("idle CPU goal < 0.5 %%\n");
  std::printf("linked again after the service ended the link: %s in %.2f s (goal <= 3 s)\n", relinked ? "yes" : "no",
              relinkSeconds);
  return linked && relinked ? 0 : 1;
}
