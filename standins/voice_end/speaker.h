// Speaks the queued jobs one after another: the speech library turns the words into a 16 kHz
// WAV file, the playback library plays it. The player is told "stop" for an ended idle-seat
// announcement.
#pragma once

#include "voice_job_queue.h"

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

class Speaker {
 public:
  // Told what happens to each job, as one line.
  using Say = std::function<void(const std::string& line)>;

  // folder: where the spoken files go (made anew, removed at the end).
  Speaker(VoiceJobQueue& queue, std::filesystem::path folder, Say say);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // False when the speech library cannot start (its SDK is not in the current folder).
  bool Start();
  // Stops the queue, ends the thread, stops what plays.
  void Stop();

 private:
  void Run();
  void Speak(const VoiceJob& job, unsigned turn);

  VoiceJobQueue& m_queue;
  const std::filesystem::path m_folder;
  const Say m_say;
  std::thread m_thread;
};
