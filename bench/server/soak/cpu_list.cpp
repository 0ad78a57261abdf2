/*
 * Splits the text at commas, reads each piece as one CPU or a range, and checks each against this
 * process's affinity; one bad piece voids the whole list.
 */
#include "cpu_list.h"

#include <charconv>
#include <sstream>

namespace {

bool ParseCpu(const std::string& text, int& cpu) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, cpu);
  // Trailing characters fail ("2x"), and the bound keeps CPU_SET inside the set.
  return error == std::errc() && at == end && cpu >= 0 && cpu < CPU_SETSIZE;
}

}  // namespace

std::optional<cpu_set_t> ParseCpuList(const std::string& text) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  std::istringstream list(text);
  for (std::string range; std::getline(list, range, ',');) {
    const size_t dash = range.find('-');
    int first = 0, last = 0;
    // Without a dash, substr takes the whole piece: "4" gives first = last = 4.
    if (!ParseCpu(range.substr(0, dash), first) ||
        !ParseCpu(dash == std::string::npos ? range : range.substr(dash + 1), last) || last < first)
      return std::nullopt;
    for (int cpu = first; cpu <= last; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) return std::nullopt;
      CPU_SET(cpu, &cpus);
    }
  }
  if (CPU_COUNT(&cpus) == 0) return std::nullopt;
  return cpus;
}
