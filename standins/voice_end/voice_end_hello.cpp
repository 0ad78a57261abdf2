/*
 * A thread sends a hello about every five seconds over one kept link and reports when the outcome
 * changes. A failed exchange closes the link, and the next round connects anew. The stop signal is
 * handed to each network call and to the pause between rounds, so Stop need not sit out a wait.
 */
#include "voice_end_hello.h"

#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <net/socket_ex.h>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

constexpr int kHelloEveryMs = 5000;
constexpr SocketExReceive kHelloReceive{5000, false};

}  // namespace

VoiceEndHello::VoiceEndHello(std::wstring service, WORD port, DWORD ownAddress, Report report)
    : m_service(std::move(service)), m_port(port), m_ownAddress(ownAddress), m_report(std::move(report)) {}

VoiceEndHello::~VoiceEndHello() { Stop(); }

void VoiceEndHello::Start() {
  m_stop.Reset();
  m_thread = std::thread([this] { Run(); });
}

void VoiceEndHello::Stop() {
  if (!m_thread.joinable()) return;
  m_stop.Raise();
  m_thread.join();
}

bool VoiceEndHello::SayHello(SOCKET& link) {
  if (link == INVALID_SOCKET) link = SocketEx::Connect(m_service.c_str(), m_port, m_ownAddress, m_stop.Fd());
  if (link == INVALID_SOCKET) return false;
  BYTE bytes[PACKAGE_HEADER_SIZE + 8];
  package hello;
  hello.Init(bytes, sizeof bytes, CMD_VOICEEND_HELLO, 0);
  hello.WriteStr("");
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  if (SocketEx::SendAll(link, bytes, hello.Length(), kHelloReceive.waitMs, m_stop.Fd()) &&
      SocketEx::recvpackage2(link, reply, length, kHelloReceive, m_stop.Fd()))
    return true;
  ::close(link);
  link = INVALID_SOCKET;
  return false;
}

void VoiceEndHello::Run() {
  SOCKET link = INVALID_SOCKET;
  // Empty at first, so the first outcome is reported whether good or bad.
  std::optional<bool> told;
  for (;;) {
    const bool registered = SayHello(link);
    // A hello that fails because of Stop is not reported as a lost registration.
    if (told != registered && !m_stop.Raised()) m_report(registered);
    told = registered;
    pollfd wait{m_stop.Fd(), POLLIN, 0};
    // Zero means the pause ran out and the next hello is due; anything else ends the loop.
    if (::poll(&wait, 1, kHelloEveryMs) != 0) break;
  }
  if (link != INVALID_SOCKET) ::close(link);
}
