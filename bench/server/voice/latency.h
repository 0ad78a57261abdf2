#pragma once
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

// Measured time is the machine's monotonic clock in microseconds: the load tool
// measures real elapsed time, it never drives the product's clock.
inline int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Latency samples from several threads.
class LatencySamples {
 public:
  void Add(int64_t micros) {
    std::lock_guard lock(m_mutex);
    m_samples.push_back(micros);
  }
  void Append(const std::vector<int64_t>& samples) {
    std::lock_guard lock(m_mutex);
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
  }
  size_t Count() {
    std::lock_guard lock(m_mutex);
    return m_samples.size();
  }
  // The value below which the given share of the samples lies, in milliseconds.
  double PercentileMs(double share) {
    std::lock_guard lock(m_mutex);
    if (m_samples.empty()) return 0;
    std::vector<int64_t> sorted = m_samples;
    const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(share * sorted.size()));
    std::nth_element(sorted.begin(), sorted.begin() + at, sorted.end());
    return sorted[at] / 1000.0;
  }

 private:
  std::mutex m_mutex;
  std::vector<int64_t> m_samples;
};
