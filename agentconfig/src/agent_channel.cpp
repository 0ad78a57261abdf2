/*
 * Carries one request at a time to the agent over a UDP socket that lives as long as the channel.
 * Exchange turns away a cancelled, socketless or addressless call, empties the receive queue,
 * sends, then reads datagrams until one passes the address, size and protocol checks, receiving
 * fails or the deadline passes. A failure comes back as text in the result, whose sent flag tells
 * whether the request left.
 */
#include "agent_channel.h"

#include <merix/log.h>
#include <win/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace agentconfig {
namespace {

using Clock = std::chrono::steady_clock;

std::wstring AddressText(const sockaddr_in& from) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  return FormatWide(L"%S:%d", text, ntohs(from.sin_port));
}

ExchangeResult NotSent(std::wstring why) {
  ExchangeResult result;
  result.error = std::move(why);
  return result;
}

}  // namespace

AgentChannel::AgentChannel(DWORD ipv4, WORD port, int replyWaitMs)
    : m_socket(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_ipv4(ipv4), m_port(port), m_replyWaitMs(replyWaitMs) {
  if (m_socket < 0) {
    m_socketError = errno;
    AfxLogWrite(AfxGetProgramLog(), L"CUDPSocket::CUDPSocket->::socket fail!");
  }
}

AgentChannel::~AgentChannel() {
  if (m_socket >= 0) close(m_socket);
}

// Late answers to an earlier request must not pass for the answer to the next one.
void AgentChannel::DropQueued() {
  BYTE scrap[kReplyBytes];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  // An empty queue ends the loop, as MSG_DONTWAIT then makes recvfrom return -1; a zero-length
  // datagram returns 0 and is dropped like the rest.
  while (recvfrom(m_socket, scrap, sizeof scrap, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size) >= 0) {
    AfxLogWrite(AfxGetProgramLog(), L"CUDPSocket::Exchange->drop stale datagram from %s", AddressText(from).c_str());
    // recvfrom overwrites size with the sender's address length, so it is set afresh for the next
    // call.
    size = sizeof from;
  }
}

int AgentChannel::Send(const AgentRequest& request) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(m_port);
  to.sin_addr.s_addr = m_ipv4;
  const ssize_t n = sendto(m_socket, request.bytes.data(), request.bytes.size(), MSG_NOSIGNAL,
                           reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (n < 0) return errno;
  // A short count becomes EMSGSIZE because Exchange takes 0 for success.
  return n == static_cast<ssize_t>(request.bytes.size()) ? 0 : EMSGSIZE;
}

ExchangeResult AgentChannel::Exchange(const AgentRequest& request) {
  if (m_cancel.Raised()) return NotSent(L"请求已取消");
  if (m_socket < 0) return NotSent(FormatWide(L"请求未发送：无法创建UDP套接字(%d)", m_socketError));
  if (m_ipv4 == 0) return NotSent(kNoLocalAddress);
  DropQueued();
  if (const int error = Send(request)) return NotSent(FormatWide(L"发送数据错误(%d)", error));
  ExchangeResult result;
  result.sent = true;
  // One deadline covers the whole loop, so foreign datagrams cannot prolong it: with 300000 ms to
  // wait, one dropped after 100000 ms leaves 200000.
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_replyWaitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !WaitReadable(m_socket, m_cancel, static_cast<int>(left))) {
      result.error = L"网络超时";
      return result;
    }
    // The spare byte reveals oversize: a 1500-byte datagram is cut to 1025, which exceeds 1024 and
    // is refused.
    BYTE data[kReplyBytes + 1];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = recvfrom(m_socket, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0) {
      result.error = FormatWide(L"接收数据错误(%d)", errno);
      return result;
    }
    std::wstring reason;
    if (from.sin_addr.s_addr != m_ipv4 || ntohs(from.sin_port) != m_port)
      reason = L"not the agent";
    else if (n > static_cast<ssize_t>(kReplyBytes))
      reason = L"datagram too long";
    else
      reason = RejectReason(data, static_cast<size_t>(n), request.command);
    if (reason.empty()) {
      result.ok = true;
      result.reply.assign(data, data + n);
      return result;
    }
    AfxLogWrite(AfxGetProgramLog(), L"CUDPSocket::Exchange->drop datagram from %s: %s", AddressText(from).c_str(),
                reason.c_str());
  }
}

}  // namespace agentconfig
