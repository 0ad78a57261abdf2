// Items waiting to play, in playing order, under one lock.
#ifndef SPEECH_WAVE_QUEUE_H
#define SPEECH_WAVE_QUEUE_H

#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <list>
#include <memory>

#include "wave_item.h"

class CWnLock {
 public:
  CWnLock() = default;
  CWnLock(const CWnLock&) = delete;
  CWnLock& operator=(const CWnLock&) = delete;
  virtual ~CWnLock() = default;
  virtual void lock() { m_mutex.lock(); }
  virtual void unlock() { m_mutex.unlock(); }

 private:
  boost::mutex m_mutex;
};

// Holds another CWnLock for its own lifetime.
class CWnScopedLock : public CWnLock {
 public:
  explicit CWnScopedLock(CWnLock& target) : m_target(target) { lock(); }
  ~CWnScopedLock() override { unlock(); }
  void lock() override { m_target.lock(); }
  void unlock() override { m_target.unlock(); }

 private:
  CWnLock& m_target;
};

class WaveQueue {
 public:
  size_t Size() const;
  // The first item, or none.
  std::unique_ptr<WaveItem> PopFront();
  void PushBack(const WaveItem& item);
  // Puts item before the first queued item of that level; false when there is none.
  bool InsertBeforeSameLevel(int level, const WaveItem& item);

 private:
  std::shared_ptr<CWnLock> m_lock = std::make_shared<CWnLock>();
  std::list<std::unique_ptr<WaveItem>> m_items;
};

#endif
