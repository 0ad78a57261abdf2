// The one wait between two calls, shared by the call window and the chat window: it starts only
// for a call that left, lasts the server's call interval and counts down once a second.
#pragma once

class CallCooldown {
 public:
  // An interval below 1 counts as 30 seconds.
  void Start(int seconds) { m_left = seconds < 1 ? kDefaultSeconds : seconds; }
  // One second went by; true while the wait goes on.
  bool Tick() {
    if (m_left > 0) --m_left;
    return m_left > 0;
  }
  bool Running() const { return m_left > 0; }
  int SecondsLeft() const { return m_left; }

  static constexpr int kDefaultSeconds = 30;

 private:
  int m_left = 0;
};
