/*
 * Plays queued items one after another on a main thread, while a second thread repeats the item's
 * optional second file. PutWaveFile either starts the main thread or queues the item; that thread
 * then takes items until the queue is empty and becomes idle. The turn lock guards the queue and
 * the current item, and atomic flags tell the polling loops to end. Release stops both threads
 * before it gives up the players.
 */
#include "player.h"

#include <boost/chrono.hpp>
#include <boost/format.hpp>

#include <cstring>

#include "../common/gbk_literal.h"

QuillLog g_wavelaneLog;

namespace {

const boost::chrono::milliseconds kPollInterval(40);

// The caller's arrays may be filled to the last byte; the copy can be used as C strings.
WaveItem TerminatedCopy(const WaveItem& item) {
  WaveItem copy;
  std::memcpy(&copy, &item, sizeof copy);
  copy.mainFile[kWavePathBytes - 1] = '\0';
  copy.secondFile[kWavePathBytes - 1] = '\0';
  return copy;
}

bool HasSecond(const WaveItem& item) { return item.secondFile[0] != '\0'; }

bool IsPlaying(zplay::ZPlay* player) {
  zplay::TStreamStatus status{};
  player->GetStatus(&status);
  zplay::TStreamTime position{};
  player->GetPosition(&position);
  return status.fPlay != 0;
}

void LogOpenFailure(const char* path, zplay::ZPlay* player) {
  g_wavelaneLog.Info((boost::format("%1% OpenFile fail,error=%2%") % path % player->GetError()).str());
}

}  // namespace

CPlayer::CPlayer(PlayerFactory factory) : m_mainPlayer(factory()), m_secondPlayer(factory()) {}

CPlayer::~CPlayer() { Release(); }

void CPlayer::PutWaveFile(const WaveItem& item) {
  const WaveItem copy = TerminatedCopy(item);
  g_wavelaneLog.Info((boost::format("fileinfo:name=%1%  TextLevel=%2%") % copy.mainFile % copy.TextLevel).str());

  boost::lock_guard<boost::mutex> turn(m_turnLock);
  if (copy.TextLevel == kActivityVoice && m_current.TextLevel == kBroadcastVoice) {
    g_wavelaneLog.Info(Gbk("活动语音：正在播放的优先级为3,停止正在播放的语音"));
    m_preempted = true;
    // The new item is then queued like others, and the main thread takes the front of the queue
    // once its loop ends.
    m_mainPlayer->Stop();
  } else if ((copy.TextLevel == kCallVoice || copy.TextLevel == kBroadcastVoice) &&
             m_current.TextLevel == kActivityVoice) {
    g_wavelaneLog.Info(Gbk("呼叫语音|播报语音:正在播放的语音的优先级为1，丢弃"));
    return;
  }

  // m_idle covers the time between accepting an item and its first poll, when m_mainState is not
  // yet kPlaying.
  if (m_queue.Size() > 0 || m_mainState == kPlaying || !m_idle) {
    if (!m_queue.InsertBeforeSameLevel(copy.TextLevel, copy)) m_queue.PushBack(copy);
    return;
  }
  m_current = copy;
  m_idle = false;
  m_preempted = false;
  m_secondFailed = false;
  // That thread set m_idle under the lock held here and takes no lock afterwards, so this join
  // cannot deadlock.
  if (m_mainThread.joinable()) m_mainThread.join();  // the last item's thread is past its last step
  m_mainThread = boost::thread(&CPlayer::PlayCurrent, this);
  if (HasSecond(copy)) StartSecond(copy.secondFile);
}

void CPlayer::PlayCurrent() {
  do {
    WaveItem item;
    {
      boost::lock_guard<boost::mutex> turn(m_turnLock);
      item = m_current;
    }
    PlayMainFile(item);
    g_wavelaneLog.Info((boost::format("fn:%1% play over") % item.mainFile).str());
  } while (TakeNextOrBecomeIdle());
}

void CPlayer::PlayMainFile(const WaveItem& item) {
  if (m_mainPlayer->OpenFile(item.mainFile, zplay::sfAutodetect) == 0) {
    LogOpenFailure(item.mainFile, m_mainPlayer);
    return;
  }
  m_stop = false;
  m_mainPlayer->SetPlayerVolume(item.volume, item.volume);
  m_mainPlayer->Play();
  g_wavelaneLog.Info((boost::format("fn:%1% play begin") % item.mainFile).str());
  g_wavelaneLog.Info((boost::format("fn:%1% playing...") % item.mainFile).str());
  // m_preempted is not cleared here, so a preemption during the opening ends the item before its
  // first poll.
  while (!m_stop && !m_preempted && IsPlaying(m_mainPlayer)) {
    m_mainState = kPlaying;
    if (m_secondState == kFinished && HasSecond(item) && !m_secondFailed) StartSecond(item.secondFile);
    boost::this_thread::sleep_for(kPollInterval);
  }
}

bool CPlayer::TakeNextOrBecomeIdle() {
  boost::lock_guard<boost::mutex> turn(m_turnLock);
  auto next = m_releasing ? nullptr : m_queue.PopFront();
  // Joining under the turn lock works because PlaySecond does not take it. The wait is about one
  // 40 ms poll.
  EndSecond();
  if (next) {
    m_current = *next;
    m_preempted = false;
    m_secondFailed = false;
    m_mainPlayer->Stop();
    if (HasSecond(m_current)) StartSecond(m_current.secondFile);
    return true;
  }
  // Level 0 keeps the next PutWaveFile from comparing itself with an item that is over.
  m_current = WaveItem{};
  m_mainState = kFinished;
  m_mainPlayer->Close();
  // Set last, still under the lock: from here on PutWaveFile may join this thread and start a new
  // one.
  m_idle = true;
  return false;
}

void CPlayer::StartSecond(const std::string& path) {
  EndSecond();
  m_secondStop = false;
  // Set before the thread starts, or the main loop could still see kFinished and start another
  // run.
  m_secondState = kPlaying;
  m_secondThread = boost::thread(&CPlayer::PlaySecond, this, path);
}

// The run stops and closes the second player itself within one poll.
void CPlayer::EndSecond() {
  m_secondStop = true;
  if (m_secondThread.joinable()) m_secondThread.join();
}

void CPlayer::PlaySecond(const std::string& path) {
  if (m_secondPlayer->OpenFile(path.c_str(), zplay::sfAutodetect) == 0) {
    LogOpenFailure(path.c_str(), m_secondPlayer);
    // Set before kFinished: the main loop checks the state first and would otherwise try the same
    // file again.
    m_secondFailed = true;
    m_secondState = kFinished;
    return;
  }
  m_secondPlayer->Play();
  while (!m_secondStop && IsPlaying(m_secondPlayer)) {
    m_secondState = kPlaying;
    boost::this_thread::sleep_for(kPollInterval);
  }
  m_secondPlayer->Stop();
  // The main loop may now ask for another run, but StartSecond joins this thread first, so the
  // close comes before the next open.
  m_secondState = kFinished;
  m_secondPlayer->Close();
}

void CPlayer::CurStop() {
  if (m_mainState == kPlaying) m_stop = true;
}

// Holds for the current item; the next one sets its own volume when it starts.
void CPlayer::SetVolume(int volume) { m_mainPlayer->SetPlayerVolume(volume, volume); }

// Items still queued are dropped unplayed.
void CPlayer::Release() {
  {
    boost::lock_guard<boost::mutex> turn(m_turnLock);
    // From now on TakeNextOrBecomeIdle takes nothing more. The lock must be free again before the
    // join, as the main thread needs it to end.
    m_releasing = true;
  }
  m_stop = true;
  m_secondStop = true;
  if (m_mainThread.joinable()) m_mainThread.join();
  EndSecond();
  // Both threads use these players, so they must have ended by now.
  m_mainPlayer->Release();
  m_secondPlayer->Release();
  g_wavelaneLog.Info("--------------------------------------");
}
