/*
 * A thread started by the constructor sends one call and one chat per 100 ms round over a kept
 * link and counts the sends that succeeded. The destructor sets m_done and joins, so it waits for
 * the round in progress.
 */
#include "calling_seat.h"

#include "latency.h"
#include "probe_link.h"

#include <net/protocol/voice_commands.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kLimitMs = 3000;
constexpr int64_t kEveryMicros = 100000;

}  // namespace

// m_thread is the last member, so m_done and the counters exist before Run reads them.
CallingSeat::CallingSeat(const std::string& address, WORD voicePort)
    : m_thread([this, address, voicePort] { Run(address, voicePort); }) {}

CallingSeat::~CallingSeat() {
  m_done = true;
  m_thread.join();
}

void CallingSeat::Run(const std::string& address, WORD voicePort) {
  const std::string name = "CALLER";
  const std::string call = "{\"host_name\":\"CALLER\",\"txt\":\"call\"}";
  const std::string chat = "{\"msg_host\":\"CALLER\",\"msg_txt\":\"hello\"}";
  std::unique_ptr<ProbeLink> link;
  for (int64_t next = MonotonicMicros(); !m_done; next += kEveryMicros) {
    if (!link || !link->Connected()) {
      link = std::make_unique<ProbeLink>(address, voicePort, kLimitMs);
      link->Send(loopback::Request(CMD_CLIENT_HELLO, 1, &name));
    }
    // The replies come after the service has relayed each: the seat waits for neither.
    if (link->Send(loopback::Request(CMD_CALLADMIN, 2, &call))) ++m_calls;
    if (link->Send(loopback::Request(CMD_SENDMSG2MONITOR, 3, &chat))) ++m_chats;
    if (!link->DropReceived()) link.reset();
    // A round that took 30 ms sleeps 70; a late one skips the sleep until the schedule is caught
    // up.
    const int64_t wait = next + kEveryMicros - MonotonicMicros();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
  }
}
