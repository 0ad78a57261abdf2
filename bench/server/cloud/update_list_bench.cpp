// The update list's cost against the size of the files it lists: requests for a folder holding
// one 100 MB file beside requests for a folder holding one 1 KB file (the yardstick), in turns
// whose order is drawn anew each round. The list reads a file's bytes only when the file changed,
// so the two should cost the same; the one read of the large file is printed apart.
//
//   bench_update_list [--rounds R] [--requests N]
#include <server/cloud/update_file_values.h>
#include <server/cloud/update_files.h>

#include "interleave.h"

#include <merix/log.h>
#include <merix/testing/temp_home.h>
#include <net/package.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void WriteFile(const std::filesystem::path& file, size_t size) {
  std::filesystem::create_directories(file.parent_path());
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 4096) bytes[i] = static_cast<char>(i / 4096);
  std::ofstream(file, std::ios::binary) << bytes;
}

// Microseconds per list request of the set, over n requests.
double MicrosPerList(merix::UpdateSet set, merix::UpdateFileValues& values, int n) {
  std::vector<BYTE> buffer(PACKAGE_BUFFER_SIZE);
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    package reply;
    reply.Init(buffer.data(), PACKAGE_BUFFER_SIZE, 3337, 0);
    merix::WriteUpdateList(set, values, reply);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9, requests = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--requests")) requests = std::atoi(argv[i + 1]);
  }
  merix_testing::TempHome home;
  HANDLE log = AfxLogOpen(L"tolvanesev");
  WriteFile(home / "tolvane_update/monitor/tolvanemonitor.exe", 100u << 20);
  WriteFile(home / "tolvane_update/assistproxy/agent.exe", 1024);
  // A file's value is kept once its last change lies two seconds back.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  merix::UpdateFileValues values;
  const auto start = Clock::now();
  MicrosPerList(merix::UpdateSet::Monitor, values, 1);
  const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::mt19937 order(std::random_device{}());
  std::vector<double> large, small, ratios;
  for (int round = 0; round < rounds; ++round) {
    double l = 0, s = 0;
    InTurn(
        order, [&] { l = MicrosPerList(merix::UpdateSet::Monitor, values, requests); },
        [&] { s = MicrosPerList(merix::UpdateSet::Assist, values, requests); });
    large.push_back(l);
    small.push_back(s);
    ratios.push_back(l / s);
  }
  const Spread l = SpreadOf(large), s = SpreadOf(small), r = SpreadOf(ratios);
  std::printf("update list, %d rounds of %d requests each (load %s)\n", rounds, requests, LoadAverage().c_str());
  std::printf("  first list of the 100 MB file (its one read): %.1f ms\n", firstMs);
  std::printf("  100 MB file: %.1f us per list (min %.1f, max %.1f)\n", l.median, l.min, l.max);
  std::printf("  1 KB file:   %.1f us per list (min %.1f, max %.1f)\n", s.median, s.min, s.max);
  std::printf("  ratio: median %.2f (min %.2f, max %.2f), goal <= 1.5; values read in all: %llu\n", r.median, r.min,
              r.max, static_cast<unsigned long long>(values.Reads()));
  AfxLogClose(&log);
  return 0;
}
