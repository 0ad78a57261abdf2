/*
 * A single thread takes jobs from the queue and, for each, has the words turned into a WAV file
 * and that file handed to the player. Start empties the folder and readies both libraries before
 * the thread runs; Stop ends the thread before it releases them, so no job meets a released
 * library.
 */
#include "speaker.h"

#include <speechsdk/gbk_text.h>
#include <wave_item.h>

#include <cstdio>
#include <cstring>

// The speech and playback libraries' plain exports.
extern "C" {
bool ZVR_Init();
bool ZVR_TextToSpeed(const char* text, const char* dest_file, int mode);
void ZVR_Release();
bool ZVR_Player_Init();
bool ZVR_Player_PutWaveFile(const WaveItem* item);
bool ZVR_Player_Realease();
bool ZVR_Player_CurStop();
}

namespace {

// Spoken files are used again in turn: the oldest has long been played when its name comes back.
constexpr unsigned kSpokenFiles = 64;

}  // namespace

Speaker::Speaker(VoiceJobQueue& queue, std::filesystem::path folder, Say say)
    : m_queue(queue), m_folder(std::move(folder)), m_say(std::move(say)) {}

Speaker::~Speaker() { Stop(); }

bool Speaker::Start() {
  std::filesystem::remove_all(m_folder);
  std::filesystem::create_directories(m_folder);
  if (!ZVR_Init()) return false;
  ZVR_Player_Init();
  m_thread = std::thread([this] { Run(); });
  return true;
}

void Speaker::Stop() {
  // Comes before the join, because the thread may be waiting in Pop, and an empty result is what
  // ends its loop.
  m_queue.Stop();
  if (!m_thread.joinable()) return;
  m_thread.join();
  ZVR_Player_Realease();
  ZVR_Release();
  // Takes the error instead of throwing, since the destructor comes through here too.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

void Speaker::Run() {
  unsigned turn = 0;
  while (const std::optional<VoiceJob> job = m_queue.Pop()) {
    if (job->stop) {
      ZVR_Player_CurStop();
      m_say("stopped what played");
      continue;
    }
    // Job 0 writes spoken-0.wav, job 63 spoken-63.wav and job 64 spoken-0.wav again; stop jobs use
    // no number.
    Speak(*job, turn++ % kSpokenFiles);
  }
}

void Speaker::Speak(const VoiceJob& job, unsigned turn) {
  const std::filesystem::path file = m_folder / ("spoken-" + std::to_string(turn) + ".wav");
  // Empty when the words have no GBK form; such a job is reported and dropped.
  const std::optional<std::string> words = gbk::FromUtf8(job.words);
  if (!words || !ZVR_TextToSpeed(words->c_str(), file.c_str(), 0)) {
    m_say("could not speak: " + job.words);
    return;
  }
  WaveItem item{};
  item.TextLevel = job.call ? kCallVoice : kBroadcastVoice;
  std::snprintf(item.mainFile, sizeof item.mainFile, "%s", file.c_str());
  item.volume = job.volume;
  ZVR_Player_PutWaveFile(&item);
  m_say("speaking: " + job.words);
}
