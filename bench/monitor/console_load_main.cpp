// The console under a crowd, through real processes: the real hub, the real console on a private
// X server with the GTK display, and 1,000 scripted seats (each on its own 127.0.x.y address)
// that announce themselves and call the front desk within a few seconds. Measured: every call
// listed and the badge right, the console's longest message-loop turn and longest paint while
// the calls arrive (its state dump reports them second by second), its memory with no rows and
// with 1,000, and its start until the logon dialog is mapped against the least GTK 3 dialog, in
// interleaved pairs in this run. Goals: the calls within 10 s, no turn over 50 ms, a paint under
// 16 ms, at most 40 MB more memory, start-up within 1.3 times the dialog's.
// Then forged pushes, as anyone on the café's network can send them with the server's address:
// 254 made-up seats calling without pause while a real seat calls (its row within 1 s), and
// 100,000 calls from 10,000 made-up seats at once, after which a real seat calls (its row within
// 1 s); measured, the rows kept (the console's bound, 2,048), the longest message-loop turn while
// the pushes arrive, and the time until the real call shows.
//   bench_console_load [seats, default 1000]
// With "flood", one seat instead calls 20,000 times in 10 s, each call under a new name, and then
// 2,000 times with a 60 kB text: measured, the console's longest message-loop turn and longest
// time between two paints while they arrive, and its memory against the same console before.
// Goals: no turn and no paint gap over 100 ms, memory within 20 MB.
//   bench_console_load flood
// Needs Xvfb. Run from the build's bin folder (the hub, the console and the skin beside it).
#include "console_road.h"
#include "window_start.h"

#include <cafe_database.h>
#include <fake_db_module.h>

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <merix/testing/x_server.h>
#include <net/package.h>
#include <net/text_conv.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kSeatThreads = 10;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The seat numbered n speaks from 127.0.(10 + n / 250).(1 + n % 250).
in_addr_t SeatAddress(int n) {
  return htonl((127u << 24) | static_cast<unsigned>((10 + n / 250) << 8) | static_cast<unsigned>(1 + n % 250));
}

std::string HostName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "P%04d", n);
  return name;
}

// One seat's link to the voice service, kept open for the whole run: a seat that goes away is
// taken off the console's list.
class Seat {
 public:
  Seat(int n, WORD port) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = SeatAddress(n);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    m_linked = bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
               connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~Seat() { close(m_fd); }
  bool Linked() const { return m_linked; }
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // Announces the seat and calls the desk; true when the service answered both.
  bool Call(int n) { return m_linked && Ask(0xA013, HostName(n)) && CallAs(HostName(n), Ansi(L"呼叫网管")); }
  bool CallAs(const std::string& host, const std::string& text) {
    return Ask(0xA00D, "{\"create_time\":1,\"host_name\":\"" + host + "\",\"txt\":\"" + text + "\"}");
  }

 private:
  bool Ask(DWORD command, const std::string& text) {
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package p;
    p.Init(bytes.data(), command, 9);
    p.WriteStr(text.c_str());
    if (send(m_fd, bytes.data(), p.Length(), MSG_NOSIGNAL) != static_cast<ssize_t>(p.Length())) return false;
    BYTE header[PACKAGE_HEADER_SIZE];
    if (!Read(header, sizeof header)) return false;
    DWORD length = 0;
    std::memcpy(&length, header + 4, 4);
    if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_BUFFER_SIZE) return false;
    std::vector<BYTE> rest(length - PACKAGE_HEADER_SIZE);
    return Read(rest.data(), rest.size());
  }
  bool Read(BYTE* out, size_t count) {
    while (count > 0) {
      pollfd wait{m_fd, POLLIN, 0};
      if (poll(&wait, 1, 10000) <= 0) return false;
      const ssize_t n = recv(m_fd, out, count, 0);
      if (n <= 0) return false;
      out += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  int m_fd;
  bool m_linked = false;
};

struct ConsoleState {
  int rows = 0;
  int badge = -1;
  int page = -1;
  bool voiceLink = false;
  struct Turns {
    long long second;  // of the steady clock
    double longestMs, longestPaintMs, longestCpuMs, longestPaintGapMs;
  };
  std::vector<Turns> turns;
};

ConsoleState ReadState(const std::string& path) {
  ConsoleState state;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("row=", 0) == 0) ++state.rows;
    if (line.rfind("badge=", 0) == 0) state.badge = std::atoi(line.c_str() + 6);
    if (line.rfind("page=", 0) == 0) state.page = std::atoi(line.c_str() + 5);
    if (line == "voicelink=up") state.voiceLink = true;
    if (line.rfind("turn=", 0) == 0) {
      ConsoleState::Turns t{};
      if (std::sscanf(line.c_str() + 5, "%lld %lf %lf %lf %lf", &t.second, &t.longestMs, &t.longestPaintMs,
                      &t.longestCpuMs, &t.longestPaintGapMs) >= 4)
        state.turns.push_back(t);
    }
  }
  return state;
}

long long SteadySecond(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

double LoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

void ForgetEnvironment() {
  for (const char* name : {"TOLVANE_DB_PORT", "TOLVANE_CLOUD_PORT", "TOLVANE_DISCOVERY_PORT", "TOLVANE_DISKLESS_PORT",
                           "DISPLAY", "TOLVANE_DISPLAY", "TOLVANE_STATE_FILE", "XDG_RUNTIME_DIR"})
    unsetenv(name);
}

// The longest of each figure in the seconds from..to.
ConsoleState::Turns LongestBetween(const ConsoleState& state, Clock::time_point from, Clock::time_point to) {
  ConsoleState::Turns longest{};
  for (const ConsoleState::Turns& t : state.turns)
    if (t.second >= SteadySecond(from) && t.second <= SteadySecond(to)) {
      longest.longestMs = std::max(longest.longestMs, t.longestMs);
      longest.longestPaintMs = std::max(longest.longestPaintMs, t.longestPaintMs);
      longest.longestCpuMs = std::max(longest.longestCpuMs, t.longestCpuMs);
      longest.longestPaintGapMs = std::max(longest.longestPaintGapMs, t.longestPaintGapMs);
    }
  return longest;
}

// One seat calls calls times in 10 s, each under a new name, with a text of textBytes; the
// console has taken them all once its row counts them. Returns false when it did not.
bool Flood(Seat& seat, int& callsSoFar, int calls, size_t textBytes, pid_t console, const std::string& stateFile) {
  const long beforeKb = RssKb(console);
  const std::string text(textBytes, 'x');
  const auto start = Clock::now();
  int answered = 0;
  for (int i = 0; i < calls; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(10'000'000LL * i / calls));
    char name[16];
    std::snprintf(name, sizeof name, "F%05d", i);
    if (seat.CallAs(name, text)) ++answered;
  }
  const auto sent = Clock::now();
  callsSoFar += answered;
  const std::string counted = "|" + std::to_string(callsSoFar) + "|";
  const bool taken = Eventually([&] { return ReadFile(stateFile).find(counted) != std::string::npos; }, 60);
  const auto takenAt = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the last dumps and paints
  const long afterKb = RssKb(console);
  // The first second holds the gap since the last paint before the flood.
  const ConsoleState::Turns longest = LongestBetween(ReadState(stateFile), start + std::chrono::seconds(1), takenAt);
  std::printf(
      "flood of %d calls of %zu bytes from one address: %d answered in %.2f s, all taken by the console %s "
      "%.2f s after the first\n",
      calls, textBytes, answered, Seconds(start, sent), taken ? "yes" : "NO", Seconds(start, takenAt));
  std::printf(
      "  console UI thread meanwhile: longest turn %.1f ms, longest time between two paints %.1f ms (goal < 100 "
      "for both), longest paint %.1f ms, most processor time in one turn %.1f ms; machine load %.1f\n",
      longest.longestMs, longest.longestPaintGapMs, longest.longestPaintMs, longest.longestCpuMs, LoadAverage());
  std::printf("  console memory: %ld kB before, %ld kB after, %+ld kB (goal <= 20480)\n", beforeKb, afterKb,
              afterKb - beforeKb);
  return taken;
}

// Sends seat calls to the console's push port from the server's own address, as a forger can.
class ForgedPushes {
 public:
  explicit ForgedPushes(WORD pushPort) : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    address.sin_port = htons(pushPort);
    connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~ForgedPushes() { close(m_fd); }
  ForgedPushes(const ForgedPushes&) = delete;
  ForgedPushes& operator=(const ForgedPushes&) = delete;

  // A call of the made-up seat numbered n (127.200.x.y, named Xnnnnn).
  void Call(unsigned n) {
    char json[96];
    std::snprintf(json, sizeof json, "{\"create_time\":1,\"host_name\":\"X%05u\",\"txt\":\"x\"}", n);
    std::vector<BYTE> bytes(PACKAGE_HEADER_SIZE + 4 + 4 + sizeof json);
    package p;
    p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), 0xA00D, 0);
    p.WriteU32(htonl((127u << 24) | (200u << 16) | (n + 1)));
    p.WriteStr(json);
    send(m_fd, bytes.data(), p.Length(), 0);
  }

 private:
  int m_fd;
};

// Sends the calls of the made-up seats seatOf(0), seatOf(1), ... at perSecond, a hundredth of a
// second's worth at a time, while more(sent) holds; returns how many went.
template <class SeatOf, class More>
unsigned SendPaced(ForgedPushes& forged, unsigned perSecond, SeatOf seatOf, More more) {
  const auto start = Clock::now();
  unsigned sent = 0;
  for (int slice = 1; more(sent); ++slice) {
    for (unsigned i = 0; i < perSecond / 100 && more(sent); ++i) forged.Call(seatOf(sent++));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * slice));
  }
  return sent;
}

// Until the seat's row shows in the state file, at most 30 s; the seconds it took from since.
double UntilRowShows(const std::string& stateFile, int n, Clock::time_point since) {
  const std::string row = "row=" + HostName(n) + "号机|";  // the state file is UTF-8
  if (!Eventually([&] { return ReadFile(stateFile).find(row) != std::string::npos; }, 30)) return -1;
  return Seconds(since, Clock::now());
}

// 254 made-up seats call 20,000 times a second (some 25 Mbit/s) for 4 s; halfway a real seat calls.
// Then 100,000 calls from 10,000 made-up seats within a second, and half a second after the last
// a real seat calls. A push the system drops while the console's socket is full is lost (UDP), so
// the real calls come at a rate the console's reader keeps up with, and after the burst's backlog.
bool ForgedFloods(WORD pushPort, Seat& during, int duringN, Seat& after, int afterN, const std::string& stateFile) {
  constexpr unsigned kFloodRate = 20000, kForged = 100000, kBurstRate = 100000, kMadeUpSeats = 10000;
  ForgedPushes forged(pushPort);
  const auto start = Clock::now();
  std::atomic<bool> sending{true};
  unsigned sent = 0;
  std::thread flood([&] {
    sent = SendPaced(
        forged, kFloodRate, [](unsigned i) { return i % 254; }, [&](unsigned) { return sending.load(); });
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto called = Clock::now();
  const bool calledDuring = during.Call(duringN);
  const double shownDuring = calledDuring ? UntilRowShows(stateFile, duringN, called) : -1;
  std::this_thread::sleep_until(start + std::chrono::seconds(4));
  sending = false;
  flood.join();
  const auto floodEnd = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ConsoleState state = ReadState(stateFile);
  ConsoleState::Turns longest = LongestBetween(state, start + std::chrono::seconds(1), floodEnd);
  std::printf(
      "forged calls of 254 made-up seats, 20,000 a second for 4 s (%u sent): a real call shown after %.2f s (goal < "
      "1); "
      "longest turn meanwhile %.1f ms, most processor time in one turn %.1f ms; %d rows\n",
      sent, shownDuring, longest.longestMs, longest.longestCpuMs, state.rows);

  const auto burst = Clock::now();
  SendPaced(
      forged, kBurstRate, [](unsigned i) { return 254 + i % kMadeUpSeats; }, [](unsigned n) { return n < kForged; });
  const auto burstSent = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto calledAt = Clock::now();
  const bool calledAfter = after.Call(afterN);
  const double shownAfter = calledAfter ? UntilRowShows(stateFile, afterN, calledAt) : -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  state = ReadState(stateFile);
  longest = LongestBetween(state, burst, burstSent + std::chrono::seconds(1));
  std::printf(
      "forged burst of %u calls from %u made-up seats, sent in %.2f s: %d rows kept (bound 2048), badge %d; "
      "a real call 0.5 s after it shown after %.2f s (goal < 1); longest turn meanwhile %.1f ms, most processor "
      "time in one turn %.1f ms; machine load %.1f\n",
      kForged, kMadeUpSeats, Seconds(burst, burstSent), state.rows, state.badge, shownAfter, longest.longestMs,
      longest.longestCpuMs, LoadAverage());
  return shownDuring >= 0 && shownAfter >= 0 && state.rows <= 2048;
}

}  // namespace

int main(int argc, char** argv) {
  const bool flood = argc > 1 && std::strcmp(argv[1], "flood") == 0;
  const int seats = argc > 1 && !flood ? std::max(2, std::atoi(argv[1])) : 1000;
  if (access(merix_testing::XServer::kProgram, X_OK) != 0) {
    std::fprintf(stderr, "needs Xvfb\n");
    return 77;
  }
  merix_testing::TempHome home;
  const std::string bin = HubProcess::ProgramBesideTest("");
  std::filesystem::copy(bin + "skin", home / "skin", std::filesystem::copy_options::recursive);

  const WORD cloudPort = loopback::FreePort(SOCK_STREAM), voicePort = loopback::FreePort(SOCK_STREAM);
  const WORD pushPort = loopback::FreePort(SOCK_DGRAM);
  AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceport", std::to_wstring(voicePort).c_str());
  AfxSetConfigString(L"config", L"monitorport", std::to_wstring(pushPort).c_str());
  AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(loopback::FreePort(SOCK_STREAM)).c_str());
  AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
  CafeDatabase cafe((home / "cafe.db").string());
  cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(AfxPasswordNumber(0, u"1234", 8))));
  FakeDbModule module(cafe, "127.0.0.1", 0);
  if (!module.Start()) return Fail("the database stand-in did not start");
  setenv("TOLVANE_DB_PORT", std::to_string(module.Port()).c_str(), 1);
  setenv("TOLVANE_CLOUD_PORT", std::to_string(cloudPort).c_str(), 1);
  setenv("TOLVANE_DISCOVERY_PORT", std::to_string(loopback::FreePort(SOCK_DGRAM)).c_str(), 1);
  setenv("TOLVANE_DISKLESS_PORT", std::to_string(loopback::FreePort(SOCK_STREAM)).c_str(), 1);
  HubProcess hub;
  if (!Eventually([&] { return Seat(0, voicePort).Linked(); }, 30)) return Fail("the hub's voice service did not open");

  merix_testing::XServer x;
  if (!x.Start("1920x1080x24")) return Fail("no X server");
  setenv("DISPLAY", x.Name().c_str(), 1);
  setenv("TOLVANE_DISPLAY", "gtk", 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  Desk desk(x.Name());
  if (!desk.Open()) return Fail("no X display");

  // Start-up: the console's logon dialog against the least GTK 3 dialog, in interleaved pairs.
  window_start::Comparison starts;
  if (!flood) {
    window_start::MapWatch watch(x.Name());
    const std::string runtime = home.path() + "/run-start";
    std::filesystem::create_directories(runtime);
    const window_start::Launch console{bin + "tolvanemonitor", {}, {{"XDG_RUNTIME_DIR", runtime}}, "QelvoOrvessa登录"};
    std::mt19937 order(std::random_device{}());
    if (watch.Open())
      starts = window_start::CompareStarts(watch, window_start::MinimalGtkDialog(x.Name()), console, 5, order);
  }

  // The console that takes the load, logged on by keys.
  const std::string stateFile = home.path() + "/console.state";
  setenv("TOLVANE_STATE_FILE", stateFile.c_str(), 1);
  std::filesystem::create_directories(home / "run");
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  Child console(bin + "tolvanemonitor", {});
  Window logon = 0;
  if (!Eventually([&] { return (logon = desk.Find("QelvoOrvessa登录")) != 0; }, 30)) return Fail("no logon dialog");
  desk.Click(logon, 200, 270 - 110 + 12);  // the password field
  desk.Type("1234");
  desk.Key(XK_Return);
  if (!Eventually([&] { return ReadState(stateFile).voiceLink; }, 30)) return Fail("the logon did not pass");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // settled: no rows yet
  const long emptyKb = RssKb(console.Pid());

  // The first seat's call raises the alert, whose link shows the seat-call page: the rows that
  // follow are painted.
  std::vector<std::unique_ptr<Seat>> links;
  links.push_back(std::make_unique<Seat>(0, voicePort));
  if (!links[0]->Call(0)) return Fail("the first seat could not call");
  Window alert = 0;
  if (!Eventually([&] { return (alert = desk.Find("QelvoOrvessa ")) != 0; }, 20)) return Fail("no alert");
  // The alert slides in (5 pixels each 20 ms); it is clicked once it stood still for 100 ms.
  for (int top = -1; top != desk.Top(alert);) {
    top = desk.Top(alert);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  desk.Click(alert, 120, 90);
  if (!Eventually([&] { return ReadState(stateFile).page == 1; }, 10)) return Fail("the alert did not show the page");
  // The console reports its turns by whole seconds: the page's first paint stays out of the load's.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  if (flood) {
    int calls = 1;
    const bool small = Flood(*links[0], calls, 20000, 100, console.Pid(), stateFile);
    const bool large = Flood(*links[0], calls, 2000, 60000, console.Pid(), stateFile);
    ForgetEnvironment();
    return small && large ? 0 : 1;
  }

  // The crowd: every other seat links, announces itself and calls, ten threads at once.
  for (int n = 1; n < seats; ++n) links.push_back(std::make_unique<Seat>(n, voicePort));
  std::atomic<int> answered{1};
  const auto loadStart = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kSeatThreads; ++t)
    threads.emplace_back([&, t] {
      for (int n = 1 + t; n < seats; n += kSeatThreads)
        if (links[static_cast<size_t>(n)]->Call(n)) ++answered;
    });
  for (std::thread& thread : threads) thread.join();
  const auto callsDone = Clock::now();
  const bool listed = Eventually(
      [&] {
        const ConsoleState state = ReadState(stateFile);
        return state.rows == seats && state.badge == seats;
      },
      30);
  const auto listedAt = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the last dumps and paints
  const long fullKb = RssKb(console.Pid());
  const ConsoleState state = ReadState(stateFile);
  double longestTurn = 0, longestPaint = 0, longestCpu = 0;
  for (const ConsoleState::Turns& t : state.turns)
    if (t.second >= SteadySecond(loadStart) && t.second <= SteadySecond(listedAt) + 1) {
      longestTurn = std::max(longestTurn, t.longestMs);
      longestPaint = std::max(longestPaint, t.longestPaintMs);
      longestCpu = std::max(longestCpu, t.longestCpuMs);
    }

  std::printf("seats %d: calls answered by the hub %d in %.2f s (goal: within 10 s)\n", seats, answered.load(),
              Seconds(loadStart, callsDone));
  std::printf("console: %d rows, badge %d, all listed %s %.2f s after the first call of the crowd\n", state.rows,
              state.badge, listed ? "yes" : "NO", Seconds(loadStart, listedAt));
  std::printf(
      "console UI thread while the calls arrived: longest turn %.1f ms (goal < 50), longest paint %.1f ms "
      "(goal < 16), most processor time in one turn %.1f ms; machine load %.1f\n",
      longestTurn, longestPaint, longestCpu, LoadAverage());
  std::printf("console memory: %ld kB with no rows, %ld kB with %d rows, %+ld kB (goal <= 40960)\n", emptyKb, fullKb,
              state.rows, fullKb - emptyKb);
  window_start::PrintComparison("console logon dialog", starts, 1.3);

  Seat during(seats, voicePort), after(seats + 1, voicePort);
  const bool forgedHeld = ForgedFloods(pushPort, during, seats, after, seats + 1, stateFile);
  ForgetEnvironment();
  return listed && answered == seats && forgedHeld ? 0 : 1;
}
