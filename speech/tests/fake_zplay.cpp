/*
 * Stands in for the real player: each call on a FakeZPlay changes only its own small state, and
 * most are noted as text in the one shared FakeStage, where a test reads them back. The stage also
 * decides how long a file plays and can stop the main player inside Close until the test lets it
 * go. Poll counts must be set before a file is opened, because OpenFile copies them. A player may
 * ask the stage while holding its own lock; the stage never calls a player, so the two locks
 * cannot block each other.
 */
#include "fake_zplay.h"

#include <algorithm>
#include <chrono>

namespace {

class FakeZPlay final : public zplay::ZPlay {
 public:
  explicit FakeZPlay(std::string name) : m_name(std::move(name)) {}

  int OpenFile(const char* path, int) override {
    Note("open", path);
    // The attempt is recorded even when it fails; a path that begins with "missing" is the way to
    // make it fail.
    if (std::string(path).rfind("missing", 0) == 0) return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    m_left = FakeStage::Get().PollsOf(path);
    m_playing = false;
    return 1;
  }
  const char* GetError() override { return "no such file"; }
  int Play() override {
    Note("play", "");
    std::lock_guard<std::mutex> hold(m_lock);
    m_playing = true;
    return 1;
  }
  int Stop() override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_playing = false;
    return 1;
  }
  int Close() override {
    // Waits before taking m_lock, so status polls still get through while Close is held, and the
    // close event appears only afterwards.
    if (m_name == "main") FakeStage::Get().PassClose();
    Note("close", "");
    std::lock_guard<std::mutex> hold(m_lock);
    m_playing = false;
    return 1;
  }
  void GetStatus(zplay::TStreamStatus* status) override {
    std::lock_guard<std::mutex> hold(m_lock);
    // With 2 polls set, the first two calls report playing and the third does not. A count of -1
    // is never lowered, so only Stop or Close ends it.
    status->fPlay = m_playing && m_left != 0;
    if (m_left > 0) --m_left;
  }
  void GetPosition(zplay::TStreamTime* time) override { time->ms = 0; }
  int SetPlayerVolume(int left, int right) override {
    Note("volume", std::to_string(left) + "/" + std::to_string(right));
    return 1;
  }
  void Release() override { delete this; }

 private:
  void Note(const char* what, const std::string& detail) {
    FakeStage::Get().Record(m_name + " " + what + (detail.empty() ? "" : " " + detail));
  }

  const std::string m_name;
  std::mutex m_lock;
  int m_left = 0;
  bool m_playing = false;
};

}  // namespace

FakeStage& FakeStage::Get() {
  static FakeStage stage;
  return stage;
}

void FakeStage::Reset() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_polls.clear();
  m_events.clear();
  m_made = 0;
  m_hold = m_held = false;
}

void FakeStage::SetPolls(const std::string& file, int polls) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_polls[file] = polls;
}

int FakeStage::PollsOf(const std::string& file) {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto it = m_polls.find(file);
  return it == m_polls.end() ? -1 : it->second;
}

void FakeStage::Record(const std::string& event) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_events.push_back(event);
  m_changed.notify_all();
}

std::vector<std::string> FakeStage::Events() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_events;
}

bool FakeStage::Saw(const std::string& event) { return Count(event) > 0; }

int FakeStage::Count(const std::string& event) {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<int>(std::count(m_events.begin(), m_events.end(), event));
}

void FakeStage::HoldMainClose() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_hold = true;
}

bool FakeStage::WaitUntilCloseIsHeld() {
  std::unique_lock<std::mutex> hold(m_lock);
  // Gives up after five seconds and returns false, so a Close that never comes cannot hang the
  // test.
  return m_changed.wait_for(hold, std::chrono::seconds(5), [this] { return m_held; });
}

void FakeStage::Let() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_hold = false;
  m_changed.notify_all();
}

void FakeStage::PassClose() {
  std::unique_lock<std::mutex> hold(m_lock);
  if (!m_hold) return;
  // Stays set after Let; only Reset clears it.
  m_held = true;
  m_changed.notify_all();
  m_changed.wait(hold, [this] { return !m_hold; });
}

std::string FakeStage::NextPlayerName() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Even counts give "main" and odd ones "second", so players must be made in pairs, main first.
  return m_made++ % 2 == 0 ? "main" : "second";
}

zplay::ZPlay* CreateFakeZPlay() { return new FakeZPlay(FakeStage::Get().NextPlayerName()); }
