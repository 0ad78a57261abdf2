// The update list's cost against the size of the files it lists: requests for a folder holding
// one 100 MB file beside requests for a folder holding one 1 KB file (the yardstick), in turns
// whose order is drawn anew each round. The list reads a file's bytes only when the file changed,
// so the two should cost the same; the one read of the large file is printed apart.
// Then a 200 MiB file copied into a folder over some two seconds while lists of it come every 20 ms:
// how often its bytes are read, and how long after the copy's end its value is listed.
//
//   bench_update_list [--rounds R] [--requests N]
#include <server/cloud/update_file_values.h>
#include <server/cloud/update_files.h>

#include "interleave.h"

#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <net/package.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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

// The value a list of the set gives the named file, if it names it.
std::optional<DWORD> Listed(merix::UpdateSet set, merix::UpdateFileValues& values, const std::wstring& name) {
  std::vector<BYTE> buffer(PACKAGE_BUFFER_SIZE);
  package reply;
  reply.Init(buffer.data(), PACKAGE_BUFFER_SIZE, 3337, 0);
  merix::WriteUpdateList(set, values, reply);
  package read(buffer.data(), reply.Length());
  for (DWORD count = read.ReadU32(); count > 0; --count) {
    wchar_t listed[260] = {};
    read.ReadWStr260(listed);
    const DWORD value = read.ReadU32();
    if (name == listed) return value;
  }
  return std::nullopt;
}

// A copy in steps of 2 MiB every 20 ms; lists of its folder come every 20 ms meanwhile and after,
// until one names the file with the value of its whole bytes.
void GrowingFileFigures(const std::filesystem::path& folder) {
  constexpr size_t kStep = 2u << 20, kSteps = 100;
  constexpr auto kEvery = std::chrono::milliseconds(20);
  merix::UpdateFileValues values;
  Listed(merix::UpdateSet::Assist, values, L"");  // reads the folder's 1 KB file, so only the copy's reads count
  const std::uint64_t readsBefore = values.Reads();

  std::atomic<bool> copied{false};
  std::uint64_t readsWhileSmall = 0;
  DWORD wholeValue = 0;
  const Clock::time_point copyStart = Clock::now();
  Clock::time_point copyEnd;
  std::thread copy([&] {
    std::string bytes(kStep, '\0');
    std::ofstream out(folder / "installer.bin", std::ios::binary);
    for (size_t step = 0; step < kSteps; ++step) {
      for (size_t i = 0; i < kStep; i += 4096) bytes[i] = static_cast<char>(step + i / 4096);
      out.write(bytes.data(), kStep);
      out.flush();
      wholeValue = AfxPasswordNumber(wholeValue, bytes.data(), static_cast<int>(kStep));
      if (step == merix::UpdateFileValues::kReadInListBytes / kStep)  // the first step past what a list reads itself
        readsWhileSmall = values.Reads() - readsBefore;
      std::this_thread::sleep_for(kEvery);
    }
    out.close();
    copyEnd = Clock::now();
    copied = true;
  });
  int listsWhileCopied = 0, lists = 0;
  std::optional<DWORD> value;
  Clock::time_point known;
  const auto giveUp = Clock::now() + std::chrono::minutes(5);
  do {
    const bool copyOver = copied;
    value = Listed(merix::UpdateSet::Assist, values, L"installer.bin");
    known = Clock::now();
    ++lists;
    if (!copyOver) ++listsWhileCopied;
    if (copyOver && value == wholeValue) break;
    std::this_thread::sleep_for(kEvery);
  } while (known < giveUp);
  copy.join();

  const std::uint64_t reads = values.Reads() - readsBefore;
  std::printf("  a 200 MiB file copied in over %.1f s, %d lists meanwhile and %d after (load %s):\n",
              std::chrono::duration<double>(copyEnd - copyStart).count(), listsWhileCopied, lists - listsWhileCopied,
              LoadAverage().c_str());
  std::printf("    its bytes read %llu times (%llu by lists while under 32 MiB, %llu whole aside)\n",
              static_cast<unsigned long long>(reads), static_cast<unsigned long long>(readsWhileSmall),
              static_cast<unsigned long long>(reads - readsWhileSmall));
  if (value == wholeValue)
    std::printf("    its value listed %.0f ms after the copy's end\n",
                std::chrono::duration<double, std::milli>(known - copyEnd).count());
  else
    std::printf("    its value not listed within five minutes\n");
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
  GrowingFileFigures(home / "tolvane_update/assistproxy");
  AfxLogClose(&log);
  return 0;
}
