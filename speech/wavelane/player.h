// The player behind the library's exports: one item plays at a time, with its
// optional second file looping alongside on a second player; the others wait
// in the queue by priority.
#ifndef SPEECH_PLAYER_H
#define SPEECH_PLAYER_H

#include <zplay/zplay.h>

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <string>

#include "../common/quill_log.h"
#include "wave_item.h"
#include "wave_queue.h"

extern QuillLog g_wavelaneLog;

using PlayerFactory = zplay::ZPlay* (*)();

enum PlayState { kNotPlayedYet = 0, kPlaying = 1, kFinished = 2 };

class CPlayer {
 public:
  explicit CPlayer(PlayerFactory factory);
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;
  ~CPlayer();

  void PutWaveFile(const WaveItem& item);
  void CurStop();
  void SetVolume(int volume);
  void SetMsgCallback(void* callback) { m_msgCallback = callback; }

 private:
  void Release();
  void PlayCurrent();
  void PlayMainFile(const WaveItem& item);
  bool TakeNextOrBecomeIdle();
  void PlaySecond(const std::string& path);
  void StartSecond(const std::string& path);
  void EndSecond();

  std::atomic<bool> m_stop{false};
  std::atomic<int> m_mainState{kNotPlayedYet};
  std::atomic<int> m_secondState{kFinished};
  std::atomic<bool> m_idle{true};
  zplay::ZPlay* m_mainPlayer;
  zplay::ZPlay* m_secondPlayer;
  void* m_msgCallback = nullptr;  // kept for the caller, never called
  WaveQueue m_queue;
  WaveItem m_current{};  // all zero while nothing plays
  std::atomic<bool> m_secondStop{false};

  // "Queue or play now" and "next item or idle" are decided under this lock,
  // so an item put while the last one ends is never left in the queue.
  boost::mutex m_turnLock;
  std::atomic<bool> m_preempted{false};     // the current item gave way to an activity voice
  std::atomic<bool> m_secondFailed{false};  // not retried for the same item
  std::atomic<bool> m_releasing{false};
  boost::thread m_mainThread;
  boost::thread m_secondThread;
};

#endif
