// Real-time factor of text to speech (seconds of work per second of speech) for a 60-character
// Mandarin text through the espeak-ng backed SDK, beside bare espeak-ng speaking the same text with
// the same voice. The bare engine runs in a child process, so that the two never share espeak-ng's
// global state. The two are measured in turns, their order drawn anew every round; each round gives
// one ratio, and the median of the rounds is the figure against the goal.
//
//   bench_speech [--rounds N]
#include <espeak-ng/speak_lib.h>
#include <speechsdk/gbk_text.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "interleave.h"

extern "C" {
bool ZVR_Init();
bool ZVR_TextToSpeed(const char* text, const char* dest_file, int mode);
void ZVR_Release();
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.5;
const char* const kText60 =
    "三号机呼叫网管，请到前台领取您的会员卡。今天的活动是充值一百送二十，欢迎各位顾客参加。谢谢合作，祝您上网愉快，下次"
    "再见！";
// What the SDK asks of espeak-ng for the library's defaults: the first voice, volume 10 of 100,
// normal speed.
const char* const kBareVoice = "cmn+f3";
constexpr int kBareVolume = 20;
constexpr double kWavBytesPerSecond = 32000.0;
constexpr uintmax_t kWavHeaderBytes = 44;

struct Run {
  double work = 0;    // seconds
  double speech = 0;  // seconds
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int BareCollect(short* wave, int count, espeak_EVENT* events) {
  auto* out = static_cast<std::vector<short>*>(events->user_data);
  if (wave != nullptr) out->insert(out->end(), wave, wave + count);
  return 0;
}

// The child: speaks the text once for every byte it reads, answers with the run; ends at the
// pipe's end.
[[noreturn]] void ServeBareEngine(int requests, int answers) {
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  const bool ready = rate > 0 && espeak_SetVoiceByName(kBareVoice) == EE_OK;
  if (ready) {
    espeak_SetSynthCallback(BareCollect);
    espeak_SetParameter(espeakVOLUME, kBareVolume, 0);
    espeak_SetParameter(espeakRATE, espeakRATE_NORMAL, 0);
  }
  std::vector<short> samples;
  samples.reserve(1 << 21);
  char request = 0;
  while (read(requests, &request, 1) == 1) {
    Run run;
    samples.clear();
    const auto start = Clock::now();
    if (ready && espeak_Synth(kText60, std::strlen(kText60) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                              &samples) == EE_OK) {
      run = {Seconds(start), static_cast<double>(samples.size()) / rate};
    }
    if (write(answers, &run, sizeof run) != sizeof run) break;
  }
  _exit(0);
}

class BareEngine {
 public:
  BareEngine() {
    int requests[2], answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      close(requests[1]);
      close(answers[0]);
      ServeBareEngine(requests[0], answers[1]);
    }
    close(requests[0]);
    close(answers[1]);
    m_requests = requests[1];
    m_answers = answers[0];
  }
  ~BareEngine() {
    close(m_requests);
    close(m_answers);
    if (m_child > 0) waitpid(m_child, nullptr, 0);
  }
  BareEngine(const BareEngine&) = delete;
  BareEngine& operator=(const BareEngine&) = delete;

  Run Speak() {
    Run run;
    const char request = 1;
    if (m_child <= 0 || write(m_requests, &request, 1) != 1 || read(m_answers, &run, sizeof run) != sizeof run)
      return {};
    return run;
  }

 private:
  pid_t m_child = -1;
  int m_requests = -1;
  int m_answers = -1;
};

class SdkEngine {
 public:
  SdkEngine() {
    // The SDK libraries are loaded from the current folder: the benchmark's own.
    fs::current_path(fs::read_symlink("/proc/self/exe").parent_path());
    m_home = fs::temp_directory_path() / ("bench_speech_" + std::to_string(getpid()));
    setenv("TOLVANE_HOME", m_home.c_str(), 1);
    m_text = gbk::FromUtf8(kText60).value();
    m_dest = (m_home / "speech.wav").string();
    m_ready = ZVR_Init();
  }
  ~SdkEngine() {
    ZVR_Release();
    fs::remove_all(m_home);
  }
  SdkEngine(const SdkEngine&) = delete;
  SdkEngine& operator=(const SdkEngine&) = delete;

  Run Speak() {
    const auto start = Clock::now();
    if (!m_ready || !ZVR_TextToSpeed(m_text.c_str(), m_dest.c_str(), 0)) return {};
    Run run{Seconds(start), (fs::file_size(m_dest) - kWavHeaderBytes) / kWavBytesPerSecond};
    fs::remove(m_dest);
    return run;
  }

 private:
  fs::path m_home;
  std::string m_text;
  std::string m_dest;
  bool m_ready = false;
};

int Rounds(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") return std::max(1, std::atoi(argv[i + 1]));
  return 21;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = Rounds(argc, argv);
  BareEngine bare;  // forked before anything starts a thread
  SdkEngine sdk;
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  // The first run of each pays for loading voices and dictionaries.
  if (sdk.Speak().speech <= 0 || bare.Speak().speech <= 0) {
    std::printf("speech failed\n");
    return 1;
  }
  std::mt19937 order(std::random_device{}());
  std::vector<double> sdkFactors, bareFactors, ratios, speech;
  for (int round = 0; round < rounds; ++round) {
    Run sdkRun, bareRun;
    InTurn(
        order, [&] { sdkRun = sdk.Speak(); }, [&] { bareRun = bare.Speak(); });
    if (sdkRun.speech <= 0 || bareRun.speech <= 0) {
      std::printf("speech failed\n");
      return 1;
    }
    sdkFactors.push_back(sdkRun.work / sdkRun.speech);
    bareFactors.push_back(bareRun.work / bareRun.speech);
    ratios.push_back(sdkFactors.back() / bareFactors.back());
    speech.push_back(sdkRun.speech);
  }
  const Spread sdkSpread = SpreadOf(sdkFactors), bareSpread = SpreadOf(bareFactors), ratio = SpreadOf(ratios);
  std::printf(
      "%d interleaved rounds of %.1f s of speech: real-time factor SDK %.5f / %.5f / %.5f, bare espeak-ng "
      "%.5f / %.5f / %.5f\n",
      rounds, SpreadOf(speech).median, sdkSpread.min, sdkSpread.median, sdkSpread.max, bareSpread.min,
      bareSpread.median, bareSpread.max);
  std::printf("SDK / bare espeak-ng: ratio min / median / max %.2f / %.2f / %.2f (goal: median <= %.2f)\n", ratio.min,
              ratio.median, ratio.max, kGoal);
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
