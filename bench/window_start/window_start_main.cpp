// Every window program's start, from its start until the X server mapped its first window,
// against the least GTK 3 dialog, in interleaved pairs on a private X server. No service
// answers: the programs show their first window on their own.
//   bench_window_start [pairs, default 15] [program name...]
// Programs: console, seat, demo, config. Needs Xvfb; run from the build's bin folder.
#include "window_start.h"

#include <merix/testing/temp_home.h>
#include <merix/testing/x_server.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Program {
  const char* name;
  const char* file;
  const char* title;
};

constexpr Program kPrograms[] = {
    {"console", "tolvanemonitor", "QelvoOrvessa登录"},
    {"seat", "tolvaneclient", "QelvoOrvessa-客户端"},
    {"demo", "tolvane_uidemo", "网吧助手"},
    {"config", "tolvaneconfig", "计费代理配置程序"},
};

constexpr double kGoal = 1.3;

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::set<std::string> chosen(argv + std::min(argc, 2), argv + argc);
  if (access(merix_testing::XServer::kProgram, X_OK) != 0) {
    std::fprintf(stderr, "needs Xvfb\n");
    return 77;
  }
  merix_testing::XServer x;
  if (!x.Start("1920x1080x24")) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }
  window_start::MapWatch watch(x.Name());
  if (!watch.Open()) return 1;

  // One program folder for all: the settings point at services nobody runs.
  merix_testing::TempHome home;
  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "run");
  std::filesystem::create_directory_symlink(window_start::Beside("skin"), home / "skin");
  std::ofstream(home / "config/settings.ini") << "[config]\nserverip=127.0.0.1\nlocalip=127.0.0.1\nvoiceport=1\n"
                                              << "cloudport=1\n";

  const window_start::Launch reference = window_start::MinimalGtkDialog(x.Name());
  std::mt19937 order(std::random_device{}());
  bool complete = true;
  for (const Program& p : kPrograms) {
    if (!chosen.empty() && !chosen.count(p.name)) continue;
    const window_start::Launch program{window_start::Beside(p.file),
                                       {},
                                       {{"DISPLAY", x.Name()},
                                        {"TOLVANE_DISPLAY", "gtk"},
                                        {"TOLVANE_HOME", home.path()},
                                        {"XDG_RUNTIME_DIR", (home / "run").string()},
                                        {"TOLVANE_AGENT_PORT", "9"},  // discard: nobody answers
                                        {"TOLVANE_DISCOVERY_PORT", "0"}},
                                       p.title};
    const window_start::Comparison comparison = window_start::CompareStarts(watch, reference, program, pairs, order);
    window_start::PrintComparison(p.name, comparison, kGoal);
    complete = complete && comparison.Complete();
  }
  return complete ? 0 : 1;
}
