/*
 * Holds a set of links to the cloud port, each kept only if its first request is answered. The
 * constructor fills the slots before the watching thread starts, and Stop joins that thread before
 * it clears them. In between, the thread alone replaces links.
 */
#include "agent_links.h"

#include <net/protocol/cloud_commands.h>

#include <chrono>
#include <thread>

namespace {

constexpr const char* kAgentAddress = "127.0.0.1";
constexpr int kAgentLinkLimitMs = 3000;
constexpr auto kAgentLinksLookEvery = std::chrono::milliseconds(100);
constexpr int kLooksPerRenewal = 10;

}  // namespace

AgentLinks::AgentLinks(WORD cloudPort, int count) : m_port(cloudPort), m_links(count) {
  for (auto& link : m_links) Make(link);
  m_thread = std::thread([this] { Watch(); });
}

void AgentLinks::Make(std::unique_ptr<ProbeLink>& link) {
  link = std::make_unique<ProbeLink>(kAgentAddress, m_port, kAgentLinkLimitMs);
  if (!link->Exchange(loopback::Request(merix::CMD_ASSIST_UPDATE_LIST, 1)).empty()) return;
  link.reset();
  ++m_tally.notAnswered;
}

void AgentLinks::Watch() {
  for (size_t look = 1; !m_done; ++look) {
    for (auto& link : m_links) {
      // An empty slot, left by an unanswered request, is tried again without counting as cut.
      if (link && link->DropReceived()) continue;
      if (link) ++m_tally.cut;
      Make(link);
    }
    if (look % kLooksPerRenewal == 0) {
      // With 20 links, look 10 renews slot 1 and look 200 wraps to slot 0.
      Make(m_links[look / kLooksPerRenewal % m_links.size()]);
      ++m_tally.renewed;
    }
    std::this_thread::sleep_for(kAgentLinksLookEvery);
  }
}

AgentLinks::Tally AgentLinks::Stop() {
  if (m_thread.joinable()) {
    m_done = true;
    m_thread.join();
    m_links.clear();
  }
  return m_tally;
}
