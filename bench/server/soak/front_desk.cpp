/*
 * Plays the console from one address. Serve stores the two ports and starts the thread that counts
 * pushes, so it comes before any logon or query. The logon and the evasion query share one kept
 * cloud link under m_linkMutex, while the other exchanges open a link of their own for each call.
 * Logon replies all go through Taken, which keeps the count of password checks.
 */
#include "front_desk.h"

#include "attack_payloads.h"
#include "probe_link.h"

#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

#include <stdexcept>
#include <string>

namespace {

constexpr const char* kConsoleAddress = "127.0.0.2";
constexpr int kLinkLimitMs = 5000;

bool StatusOk(const loopback::Bytes& reply) {
  // The size is tested first, so an empty reply counts as a failure.
  return reply.size() >= PACKAGE_HEADER_SIZE && loopback::U32At(reply, 20) == 0;
}

}  // namespace

FrontDesk::FrontDesk(DWORD passwordNumber) : m_passwordNumber(passwordNumber), m_pushes(kConsoleAddress) {}

FrontDesk::~FrontDesk() {
  m_done = true;
  // There is no thread to join when Serve was never called.
  if (m_listener.joinable()) m_listener.join();
}

void FrontDesk::Serve(WORD voicePort, WORD cloudPort) {
  m_voicePort = voicePort;
  m_cloudPort = cloudPort;
  m_listener = std::thread([this] {
    while (!m_done) {
      const loopback::Bytes datagram = m_pushes.Receive(100);
      const DWORD command = loopback::U32At(datagram, 8);
      if (command == CMD_CALLADMIN) ++m_calls;
      if (command == CMD_SENDMSG2MONITOR) ++m_chats;
    }
  });
}

long FrontDesk::Pushes(DWORD command) const { return command == CMD_CALLADMIN ? m_calls.load() : m_chats.load(); }

bool FrontDesk::LogOn() {
  std::lock_guard lock(m_linkMutex);
  return LogOnKeptLink();
}

// The old link is replaced even when the logon fails, so m_link is never null afterwards.
bool FrontDesk::LogOnKeptLink() {
  m_link = std::make_unique<ProbeLink>(kConsoleAddress, m_cloudPort, kLinkLimitMs);
  return Taken(m_link->Exchange(LogonRequest(m_passwordNumber)));
}

bool FrontDesk::Taken(const loopback::Bytes& reply) {
  const bool taken = StatusOk(reply) && reply.size() > PACKAGE_HEADER_SIZE && reply[PACKAGE_HEADER_SIZE] == 1;
  // A taken logon counts, and so does a reply with a nonzero status. A good status without a
  // leading 1 in the body is noted as a failure but not counted, and an empty reply does neither.
  if (taken || (!reply.empty() && !StatusOk(reply))) ++m_checks;
  if (!reply.empty() && !taken)
    NoteFailure(StatusOk(reply) ? "answered: not logged on"
                                : "answered: status " + std::to_string(loopback::U32At(reply, 20)));
  return taken;
}

bool FrontDesk::LogOnOnce(int limitMs) {
  ProbeLink link(kConsoleAddress, m_cloudPort, limitMs);
  return Taken(link.Exchange(LogonRequest(m_passwordNumber)));
}

bool FrontDesk::TakeCalls() {
  ProbeLink link(kConsoleAddress, m_voicePort, kLinkLimitMs);
  const std::string settings = "{\"needcastip\":true,\"arrowtalk\":true,\"callinterval\":30,\"volume\":100}";
  return StatusOk(link.Exchange(loopback::Request(CMD_MONITOR_HELLO, 1))) &&
         StatusOk(link.Exchange(loopback::Request(CMD_SAVE_SYSSET, 2, &settings)));
}

loopback::Bytes FrontDesk::AskKeptLink(const loopback::Bytes& request) {
  // Held through the logon and the second try, so other users of the link wait. That is why
  // LogOnKeptLink is called below: LogOn would lock the same mutex again.
  std::lock_guard lock(m_linkMutex);
  if (m_link) {
    loopback::Bytes reply = m_link->Exchange(request);
    if (!reply.empty()) return reply;
  }
  // The link broke, or the address is no console any more: the console logs on again, as it would.
  return LogOnKeptLink() ? m_link->Exchange(request) : loopback::Bytes();
}

std::optional<bool> FrontDesk::ListsEvasionOf(DWORD seatIp) {
  loopback::Bytes reply = AskKeptLink(loopback::Request(merix::CMD_QUERY_EVASION, 3));
  if (!StatusOk(reply) || reply.size() < PACKAGE_HEADER_SIZE + 4) return std::nullopt;
  package read(reply.data(), static_cast<DWORD>(reply.size()));
  try {
    // Each entry is read to its last field, used or not, because the next one starts where the
    // reading stops.
    for (DWORD n = read.ReadU32(); n > 0; --n) {
      wchar_t name[260];
      read.ReadWStr260(name);
      const DWORD ip = read.ReadU32();
      read.ReadU32();  // when it began
      read.ReadU32();  // when it was last seen
      read.ReadU32();  // how long it has lasted
      read.ReadByte();
      if (ip == seatIp) return true;
    }
  } catch (const std::out_of_range&) {
    // A list cut short proves nothing about the seat, so the answer is unknown rather than false.
    return std::nullopt;
  }
  return false;
}

std::optional<DWORD> FrontDesk::GoneSeats(int limitMs) {
  ProbeLink link(kConsoleAddress, m_voicePort, limitMs);
  const loopback::Bytes reply = link.Exchange(loopback::Request(CMD_QUERY_OFFLINE_CLIENTS, 4));
  // The second test makes sure the four bytes of the count are there.
  if (!StatusOk(reply) || reply.size() < PACKAGE_HEADER_SIZE + 4) return std::nullopt;
  return loopback::U32At(reply, PACKAGE_HEADER_SIZE);
}
