/*
 * Measures the time from a program's start until the X server maps the window with its title, and
 * sets it against a reference program. MapWatch::Run forks through Start, reads the root window's
 * MapNotify events until the title fits, and hands the process over as a Running, which kills and
 * reaps it when it goes. CompareStarts repeats this in pairs for PrintComparison. A time of -1
 * marks a window that did not come, all the way to the printed line.
 */
#include "window_start.h"

#include "interleave.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

extern char** environ;

namespace window_start {
namespace {

using Clock = std::chrono::steady_clock;

// Starts the program in a process group of its own, its output silenced; -1 when it could not.
pid_t Start(const Launch& launch) {
  // Everything is made before fork: the child of a threaded process only calls exec.
  std::vector<std::string> env;
  // An inherited variable is left out when the launch sets the same name, so the child finds one
  // value for it: a DISPLAY in launch.environment replaces the bench's own.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!launch.environment.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : launch.environment) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
  for (const std::string& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // O_CLOEXEC closes this descriptor at exec; the copies dup2 makes for stdout and stderr do not
  // inherit the flag and stay open.
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the bench died before prctl took effect, no death signal will come; the changed parent
    // pid tells the child to give up.
    if (getppid() != parent) _exit(127);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execve(launch.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(quiet);
  return pid;
}

}  // namespace

Running::Running(Running&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_window(other.m_window), m_seconds(other.m_seconds) {}

Running& Running::operator=(Running&& other) noexcept {
  if (this != &other) {
    // The program held so far moves into a local and is ended when this block closes, after the
    // new values are in place.
    Running ending(std::move(*this));
    m_pid = std::exchange(other.m_pid, -1);
    m_window = other.m_window;
    m_seconds = other.m_seconds;
  }
  return *this;
}

Running::~Running() {
  if (m_pid <= 0) return;
  kill(-m_pid, SIGKILL);
  // The child's group exists only once it has run setpgid, so the pid is signalled as well;
  // without this an early end would leave waitpid blocked on a live program.
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
}

// Looks every 5 ms. Reaping sets m_pid to -1, so the destructor does not signal a pid the system
// may have given away since. A limit of 0 still looks once, and a start that failed counts as
// ended.
bool Running::Ended(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (m_pid > 0) {
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

std::string Beside(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

Launch MinimalGtkDialog(const std::string& display) {
  // The title must equal the one the dialog program sets, or Run waits out its 30 s and reports
  // -1.
  return Launch{Beside("reference_gtk_dialog"), {}, {{"DISPLAY", display}}, "minimal-gtk-dialog"};
}

MapWatch::MapWatch(const std::string& display) : m_x(XOpenDisplay(display.c_str())) {
  if (!m_x) return;
  // A window may be gone before its title is read; Xlib's own handler would end the bench.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureNotifyMask);
  // The round trip makes the server take the event selection before a program starts.
  XSync(m_x, False);
}

MapWatch::~MapWatch() {
  if (m_x) XCloseDisplay(m_x);
}

std::string MapWatch::TitleOf(Window window) {
  const Atom netName = XInternAtom(m_x, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(m_x, "UTF8_STRING", False);
  std::string title;
  for (const auto& [name, type] : {std::pair{netName, utf8}, std::pair{Atom{XA_WM_NAME}, Atom{AnyPropertyType}}}) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The 256 counts 32-bit units, so at most 1024 bytes are read. A missing property gives no
    // items, and the loop goes on to WM_NAME.
    if (XGetWindowProperty(m_x, window, name, 0, 256, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data)
      title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (!title.empty()) break;
  }
  return title;
}

Running MapWatch::Run(const Launch& launch) {
  XSync(m_x, True);  // the maps and unmaps of earlier runs
  const auto start = Clock::now();
  const pid_t pid = Start(launch);
  const auto deadline = start + std::chrono::seconds(30);
  double seconds = -1;
  Window window = 0;
  while (pid > 0 && !window && Clock::now() < deadline) {
    // XPending comes before poll because Xlib may already hold events read from the socket, which
    // poll would not report. The 100 ms slices let the loop check the deadline again.
    if (!XPending(m_x)) {
      pollfd ready{ConnectionNumber(m_x), POLLIN, 0};
      poll(&ready, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(m_x, &event);
    if (event.type != MapNotify) continue;
    // Taken before TitleOf, whose round trips would otherwise count as start time.
    const auto mapped = Clock::now();
    if (TitleOf(event.xmap.window) != launch.title) continue;
    window = event.xmap.window;
    seconds = std::chrono::duration<double>(mapped - start).count();
  }
  return Running(pid, window, seconds);
}

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // The values 1, 2, 3, 10 give (2 + 3) / 2 = 2.5; 1, 2, 10 give 2.
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

bool Comparison::Complete() const {
  const auto shown = [](double seconds) { return seconds > 0; };
  return !program.empty() && std::all_of(reference.begin(), reference.end(), shown) &&
         std::all_of(program.begin(), program.end(), shown);
}

std::vector<double> Comparison::Ratios() const {
  std::vector<double> ratios;
  // A pair with a failed start gives no ratio; 0.20 s against 0.25 s gives 1.25.
  for (size_t i = 0; i < program.size() && i < reference.size(); ++i)
    if (reference[i] > 0 && program[i] > 0) ratios.push_back(program[i] / reference[i]);
  return ratios;
}

Comparison CompareStarts(MapWatch& watch, const Launch& reference, const Launch& program, int pairs,
                         std::mt19937& order) {
  // The first start of each reads its files from disk: not counted.
  watch.SecondsToMap(reference);
  watch.SecondsToMap(program);
  Comparison comparison;
  // Each side appends to its own vector, so index i means the same pair in both whichever ran
  // first; Ratios relies on that.
  for (int i = 0; i < pairs; ++i)
    InTurn(
        order, [&] { comparison.reference.push_back(watch.SecondsToMap(reference)); },
        [&] { comparison.program.push_back(watch.SecondsToMap(program)); });
  return comparison;
}

void PrintComparison(const std::string& name, const Comparison& comparison, double goal) {
  const Spread reference = SpreadOf(comparison.reference), program = SpreadOf(comparison.program),
               ratio = SpreadOf(comparison.Ratios());
  std::printf(
      "%s: start to mapped window over %zu interleaved pairs (min/median/max): minimal GTK dialog "
      "%.0f/%.0f/%.0f ms, %s %.0f/%.0f/%.0f ms; ratio %.2f (pairs %.2f-%.2f), goal <= %.1f%s; load average %s\n",
      name.c_str(), comparison.program.size(), reference.min * 1000, reference.median * 1000, reference.max * 1000,
      name.c_str(), program.min * 1000, program.median * 1000, program.max * 1000, ratio.median, ratio.min, ratio.max,
      goal, comparison.Complete() ? "" : " (A WINDOW DID NOT SHOW)", LoadAverage().c_str());
  std::fflush(stdout);
}

}  // namespace window_start
