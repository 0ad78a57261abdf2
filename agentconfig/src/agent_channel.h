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

// Why a request was not sent where the PC has no address of its own off the loopback network.
constexpr const wchar_t* kNoLocalAddress =
    L"请求未发送：本机没有回环以外的IPv4地址，请在设置 config/localip 中填写本机地址";
// The same on the status line, which holds some fourteen characters: cut there, the long text lost
// the setting's name, the one thing to act on.
constexpr const wchar_t* kNoLocalAddressStatus = L"本机无地址，请设 config/localip";

// A failed exchange always says why: the user sees it in a warning box or the status line.
struct ExchangeResult {
  bool ok = false;
  bool sent = false;   // the request left; when not, error says why
  std::wstring error;  // kNoLocalAddress, "发送数据错误(%d)", "网络超时", "接收数据错误(%d)"...
  std::vector<BYTE> reply;

  // The error as the status line shows it, whole.
  std::wstring StatusText() const { return error == kNoLocalAddress ? kNoLocalAddressStatus : error; }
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
  // 0, or the error number of a send that failed.
  int Send(const AgentRequest& request);

  int m_socket;
  int m_socketError = 0;  // why the socket could not be made
  DWORD m_ipv4;
  WORD m_port;
  int m_replyWaitMs;
  StopSignal m_cancel;
};

}  // namespace agentconfig
