#include "phase_timeline.h"

#include "phase_watch.h"
#include "socket_memory.h"

#include <cmath>
#include <cstdio>
#include <utility>

PhaseTimeline::PhaseTimeline(HubChild& hub, std::vector<WORD> hubPorts, const AttackerPool& attackers, long idleKib)
    : m_hub(hub),
      m_hubPorts(std::move(hubPorts)),
      m_attackers(attackers),
      m_idleKib(idleKib),
      m_tcpStartKib(MachineTcpKib()),
      m_connectionsBefore(attackers.ConnectionsMade()) {
  // The memory of the hub over its idle size, the machine's TCP memory over the phase's start, what
  // the kernel holds for the hub's sockets, the connections made since the line before.
  std::printf("   timeline     s   hub MiB   machine TCP MiB   hub's sockets MiB   descriptors   connections\n");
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
  std::printf("   %-8s %5ld   %+7.1f   %+15.1f   %17.1f   %11d   %11ld\n", span, seconds,
              (m_hub.ResidentKib() - m_idleKib) / 1024.0, (MachineTcpKib() - m_tcpStartKib) / 1024.0,
              TcpKibOfPorts(m_hubPorts) / 1024.0, m_hub.OpenDescriptors(), connections - m_connectionsBefore);
  m_connectionsBefore = connections;
}
