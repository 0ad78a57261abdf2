// For tests that wait on a program: what the program is doing when the wait runs out, so a
// failure says whether it ended, spins or sits blocked, and where.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace merix_testing {

// "ended", or each thread's name, state and the kernel call it waits in.
inline std::string ProcessReport(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  if (pid <= 0 || !std::filesystem::exists(tasks, ec)) return "the process has ended";
  std::ostringstream out;
  out << "the process " << pid << " runs; its threads (name, state, waits in):";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::string stat, wchan;
    std::getline(std::ifstream(task.path() / "stat"), stat);
    std::getline(std::ifstream(task.path() / "wchan"), wchan);
    // stat: "tid (name) S ...": the name may hold spaces, the state follows its closing bracket.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
    out << "\n  " << stat.substr(open + 1, close - open - 1) << ' ' << stat[close + 2] << ' '
        << (wchan.empty() || wchan == "0" ? "-" : wchan);
  }
  return out.str();
}

}  // namespace merix_testing
