// How long a program takes from its start until its first window is mapped, seen on the X server
// itself: a client that selects the root window's structure events gets the MapNotify of every
// top-level window as the server maps it (no window manager redirects maps on the benches'
// private servers). Each measured run ends its program at once; the reference and the program
// take turns, in an order drawn for each pair.
#pragma once

#include <X11/Xlib.h>

#include <sys/types.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace window_start {

struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // added to the bench's own
  std::string title;                               // the UTF-8 title of the window that counts
};

// A program beside the bench's own.
std::string Beside(const std::string& name);

// The least GTK 3 program with a dialog, beside the bench: the reference of every start.
Launch MinimalGtkDialog(const std::string& display);

// A started program, ended (with its process group) when this goes.
class Running {
 public:
  Running() = default;
  Running(pid_t pid, Window window, double seconds) : m_pid(pid), m_window(window), m_seconds(seconds) {}
  Running(Running&& other) noexcept;
  Running& operator=(Running&& other) noexcept;
  ~Running();
  pid_t Pid() const { return m_pid; }
  // The window that counts, 0 when it did not come.
  Window MappedWindow() const { return m_window; }
  // From just before the start until the server mapped the window; -1 when it did not come.
  double Seconds() const { return m_seconds; }
  // True when the program ended by itself within the time.
  bool Ended(std::chrono::milliseconds limit);

 private:
  pid_t m_pid = -1;
  Window m_window = 0;
  double m_seconds = -1;
};

class MapWatch {
 public:
  explicit MapWatch(const std::string& display);
  ~MapWatch();
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;
  bool Open() const { return m_x != nullptr; }

  // Starts the program and waits until the server mapped its window with the title, 30 s at most.
  Running Run(const Launch& launch);
  // The same, the program ended before this returns.
  double SecondsToMap(const Launch& launch) { return Run(launch).Seconds(); }

 private:
  std::string TitleOf(Window window);
  Display* m_x;
};

struct Spread {
  double min = -1, median = -1, max = -1;
};
Spread SpreadOf(std::vector<double> values);

// Seconds to map of the reference and the program, run in interleaved pairs.
struct Comparison {
  std::vector<double> reference, program;
  bool Complete() const;
  // The program's time over the reference's, pair by pair.
  std::vector<double> Ratios() const;
};
Comparison CompareStarts(MapWatch& watch, const Launch& reference, const Launch& program, int pairs,
                         std::mt19937& order);

// One line per program: both spreads in milliseconds, the median of the pair ratios with its
// spread, and the goal; the load average beside it.
void PrintComparison(const std::string& name, const Comparison& comparison, double goal);

}  // namespace window_start
