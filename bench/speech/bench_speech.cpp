// Real-time factor of text to speech: seconds of work per second of speech,
// for a 60-character Mandarin text through the espeak-ng backed SDK.
#include <benchmark/benchmark.h>
#include <speechsdk/gbk_text.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

extern "C" {
bool ZVR_Init();
bool ZVR_TextToSpeed(const char* text, const char* dest_file, int mode);
void ZVR_Release();
}

namespace {

namespace fs = std::filesystem;

const char* const kText60 =
    "三号机呼叫网管，请到前台领取您的会员卡。今天的活动是充值一百送二十，欢迎各位顾客参加。谢谢合作，祝您上网愉快，下次"
    "再见！";
constexpr double kWavBytesPerSecond = 32000.0;
constexpr uintmax_t kWavHeaderBytes = 44;

void BM_TextToSpeedRealTimeFactor(benchmark::State& state) {
  // The SDK libraries are loaded from the current folder: the benchmark's own.
  fs::current_path(fs::read_symlink("/proc/self/exe").parent_path());
  const fs::path home = fs::temp_directory_path() / ("bench_speech_" + std::to_string(getpid()));
  setenv("TOLVANE_HOME", home.c_str(), 1);
  const std::string text = gbk::FromUtf8(kText60).value();
  const std::string dest = (home / "speech.wav").string();
  if (!ZVR_Init()) {
    state.SkipWithError("ZVR_Init failed");
    return;
  }
  double work = 0;
  double speech = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ZVR_TextToSpeed(text.c_str(), dest.c_str(), 0);
    work += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("ZVR_TextToSpeed failed");
      break;
    }
    speech += (fs::file_size(dest) - kWavHeaderBytes) / kWavBytesPerSecond;
    state.PauseTiming();
    fs::remove(dest);
    state.ResumeTiming();
  }
  ZVR_Release();
  fs::remove_all(home);
  if (speech > 0) {
    state.counters["real_time_factor"] = work / speech;
    state.counters["speech_seconds"] = speech / static_cast<double>(state.iterations());
  }
}
BENCHMARK(BM_TextToSpeedRealTimeFactor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
