/*
 * Plays one boot of a seat: two requests go out back to back on a link of its own, then up to two
 * replies are read until the settings' one turns up.
 */
#include "booting_seat.h"

#include "attack_plan.h"
#include "probe_link.h"

#include <net/protocol/voice_commands.h>

#include <atomic>

namespace {

constexpr int kBootBlock = 250;

}  // namespace

bool BootSeat(const std::string& address, WORD voicePort, int limitMs) {
  ProbeLink link(address, voicePort, limitMs);
  const std::string name = "BOOT";
  if (!link.Send(loopback::Request(CMD_CLIENT_HELLO, 1, &name)) ||
      !link.Send(loopback::Request(CMD_QUERY_CLIENTSET, 2)))
    return false;
  // The hello's reply comes first.
  for (int reply = 0; reply < 2; ++reply) {
    const loopback::Bytes bytes = link.Receive();
    if (bytes.empty()) return false;
    if (loopback::U32At(bytes, 8) == CMD_QUERY_CLIENTSET) return true;
  }
  NoteFailure("no reply to the settings' question");
  return false;
}

std::string NextBootAddress() {
  static std::atomic<int> next{0};
  // The atomic counter gives concurrent callers different numbers, and the remainder keeps the
  // index below kBlockAddresses.
  return AttackerAddress(kBootBlock, next++ % kBlockAddresses);
}
