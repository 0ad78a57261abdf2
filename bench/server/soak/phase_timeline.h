// An attack phase's timeline, a line every 10 s through the attack and the minute after it: the
// hub's resident memory over its idle size, the machine's TCP memory over the phase's start and
// what the kernel holds for the hub's sockets (those of its ports), the hub's open descriptors and
// the connections the attackers made since the line before.
#pragma once
#include "attacker_pool.h"
#include "hub_child.h"

#include <win/types.h>

#include <vector>

class PhaseTimeline {
 public:
  // Prints the columns' heads; the figures count from now.
  PhaseTimeline(HubChild& hub, std::vector<WORD> hubPorts, const AttackerPool& attackers, long idleKib);
  // Prints the line due once a span ("attack", "after") has lasted the seconds.
  void Follow(const char* span, double seconds);
  // The span ended after the seconds: a line for its last stretch when that fell between two
  // lines; the next span counts its own seconds.
  void EndSpan(const char* span, double seconds);

 private:
  static constexpr int kEverySeconds = 10;
  void PrintLine(const char* span, long seconds);

  HubChild& m_hub;
  const std::vector<WORD> m_hubPorts;
  const AttackerPool& m_attackers;
  const long m_idleKib;
  const long m_tcpStartKib;
  long m_connectionsBefore;
  int m_nextSeconds = kEverySeconds;
};
