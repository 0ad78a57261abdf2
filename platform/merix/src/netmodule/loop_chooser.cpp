/*
 * Picks loops in index order, so connections gather on the lowest one with room, judged by busy
 * shares that are remembered between calls and renewed only within Choose.
 */
#include "loop_chooser.h"

namespace merix_internal {

LoopChooser::LoopChooser(size_t loops, Clock::time_point now)
    : m_sampledAt(now), m_busyAtSample(loops, Clock::duration::zero()), m_share(loops, 0.0) {}

size_t LoopChooser::Choose(std::span<const Load> loads, Clock::time_point now) {
  if (now - m_sampledAt >= kSampleEvery) Sample(loads, now);
  const auto held = [&](size_t i) { return loads[i].batchSince && now - *loads[i].batchSince >= kHeldAfter; };
  for (size_t i = 0; i < loads.size(); ++i)
    if (!held(i) && loads[i].connections < kShare && m_share[i] < kBusyShare) return i;
  // The fewest connections of the loops not held, else of all.
  size_t best = 0;
  // Being held outweighs the count: a free loop with 300 connections beats a held one with 5.
  // Equal counts keep the lower index.
  for (size_t i = 1; i < loads.size(); ++i)
    if (held(best) != held(i) ? held(best) : loads[i].connections < loads[best].connections) best = i;
  return best;
}

void LoopChooser::Sample(std::span<const Load> loads, Clock::time_point now) {
  const std::chrono::duration<double> span = now - m_sampledAt;
  for (size_t i = 0; i < loads.size(); ++i) {
    const std::chrono::duration<double> busy = loads[i].busy - m_busyAtSample[i];
    // Choose lets kSampleEvery pass first, so span is above zero; 60 ms busy in 100 ms gives 0.6,
    // over kBusyShare.
    m_share[i] = busy / span;
    m_busyAtSample[i] = loads[i].busy;
  }
  m_sampledAt = now;
}

}  // namespace merix_internal
