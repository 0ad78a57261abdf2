// What the tool needs to know about the PC it runs on.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

namespace agentconfig {

// True when a process of that name runs (its /proc/<pid>/comm).
bool IsProcessRunning(const std::string& name);
// The billing interface "sorvane" (TOLVANE_BILLING_INTERFACE names another process for tests),
// without which no agent answers.
bool BillingInterfaceRunning();

// The IPv4 addresses (network order) of this PC's interfaces, loopback included.
std::vector<DWORD> InterfaceAddresses();
// The PC's own IPv4 address (network order) where the billing agent listens: the setting
// "config"/"localip" when set, else the first of the interfaces' addresses off the loopback
// network; 0 when there is none.
DWORD LocalAgentAddress(const std::vector<DWORD>& interfaces);

// The agent's and the discovery's UDP ports; TOLVANE_AGENT_PORT and TOLVANE_DISCOVERY_PORT move them.
WORD AgentPort();
WORD DiscoveryPort();
// How long an exchange waits for the agent's answer: 300 s, or TOLVANE_AGENT_WAIT_MS (tests).
int AgentReplyWaitMs();

}  // namespace agentconfig
