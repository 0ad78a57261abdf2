// The seat client's readers of what the voice service sends it: a front-desk message and the
// settings reply. A package the seat cannot read throws (its session drops it); settings it reads
// never ask for an interval below one second.
#include <exception>

#include <net/protocol/voice_commands.h>

#include "fuzz_input.h"
#include "seat_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const bool settings = input.Byte() & 1;
  const std::vector<BYTE> received =
      RequestPackage(settings ? CMD_QUERY_CLIENTSET : CMD_SENDMSG2CLIENT, 0, input.Rest());
  const DWORD length = static_cast<DWORD>(received.size());
  try {
    if (settings)
      Promise(ReadClientSettings(received.data(), length).callInterval >= 1, "the call interval is at least 1 s");
    else
      ReadFrontDeskMessage(received.data(), length);
  } catch (const std::exception&) {
  }
  return 0;
}
