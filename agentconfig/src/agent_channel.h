// The UDP link to the billing agent: one request at a time, answered only by a datagram from the
// agent's own address and port that passes the reply checks. Anything else is logged and dropped.
#pragma once

#include "agent_protocol.h"
#include "wait_readable.h"

#include <win/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace agentconfig {

constexpr WORD kAgentPort = 5599;
// The billing agent may take minutes to reach a database: the wait runs on the worker.
constexpr int kReplyWaitMs = 300000;

struct ExchangeResult {
  bool ok = false;
  std::wstring error;  // "网络超时", "接收数据错误(%d)", or empty when the request was not sent
  std::vector<BYTE> reply;
};

class AgentChannel {
 public:
  // ipv4 in network order; port in host order.
  AgentChannel(DWORD ipv4, WORD port, int replyWaitMs = kReplyWaitMs);
  ~AgentChannel();
  AgentChannel(const AgentChannel&) = delete;
  AgentChannel& operator=(const AgentChannel&) = delete;

  bool IsOpen() const { return m_socket >= 0; }
  // Worker thread only.
  ExchangeResult Exchange(const AgentRequest& request);
  // Any thread: ends a wait in progress and makes every later exchange fail at once.
  void Cancel() { m_cancel.Raise(); }

 private:
  void DropQueued();
  bool Send(const AgentRequest& request);

  int m_socket;
  DWORD m_ipv4;
  WORD m_port;
  int m_replyWaitMs;
  StopSignal m_cancel;
};

}  // namespace agentconfig
