#include "phase_timeline.h"

#include "phase_watch.h"

#include <cmath>
#include <cstdio>

PhaseTimeline::PhaseTimeline(HubChild& hub, const AttackerPool& attackers, long idleKib)
    : m_hub(hub),
      m_attackers(attackers),
      m_idleKib(idleKib),
      m_tcpStartKib(MachineTcpKib()),
      m_connectionsBefore(attackers.ConnectionsMade()) {
  std::printf(
      "   timeline     s   hub MiB over idle   machine TCP MiB   hub descriptors   connections since the line "
      "before\n");
}

void PhaseTimeline::Follow(const char* span, double seconds) {
  if (seconds < m_nextSeconds) return;
  PrintLine(span, m_nextSeconds);
  while (m_nextSeconds <= seconds) m_nextSeconds += kEverySeconds;  // a late look prints one line, not several
}

void PhaseTimeline::EndSpan(const char* span, double seconds) {
  if (seconds >= m_nextSeconds - kEverySeconds + 1) PrintLine(span, std::lround(seconds));
  m_nextSeconds = kEverySeconds;
}

void PhaseTimeline::PrintLine(const char* span, long seconds) {
  const long connections = m_attackers.ConnectionsMade();
  std::printf("   %-8s %5ld   %+17.1f   %+15.1f   %15d   %33ld\n", span, seconds,
              (m_hub.ResidentKib() - m_idleKib) / 1024.0, (MachineTcpKib() - m_tcpStartKib) / 1024.0,
              m_hub.OpenDescriptors(), connections - m_connectionsBefore);
  m_connectionsBefore = connections;
}
