// A player that plays nothing: a file "plays" for a set number of status
// polls, every call is recorded, and the main player's Close can be held.
#ifndef SPEECH_TESTS_FAKE_ZPLAY_H
#define SPEECH_TESTS_FAKE_ZPLAY_H

#include <zplay/zplay.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FakeStage {
 public:
  static FakeStage& Get();
  void Reset();

  // Polls a file stays playing; files not named play until stopped.
  void SetPolls(const std::string& file, int polls);
  int PollsOf(const std::string& file);
  void Record(const std::string& event);
  std::vector<std::string> Events();
  bool Saw(const std::string& event);
  int Count(const std::string& event);

  // While held, the main player's Close waits for Let().
  void HoldMainClose();
  bool WaitUntilCloseIsHeld();
  void Let();
  void PassClose();

  // Names the players in the order a CPlayer makes them.
  std::string NextPlayerName();

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<std::string, int> m_polls;
  std::vector<std::string> m_events;
  int m_made = 0;
  bool m_hold = false;
  bool m_held = false;
};

zplay::ZPlay* CreateFakeZPlay();

#endif
