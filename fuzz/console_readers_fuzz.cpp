// The console's readers of the voice service's pushes: a seat's call or chat message and the
// seats gone offline. They run on the window's thread with nothing around them to catch: any
// datagram is read or dropped, never thrown out of them.
#include <monitor/seat_push.h>

#include "fuzz_home.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = MakeFuzzHome(L"tolvanemonitor");
  FuzzInput input(data, size);
  const DWORD commands[] = {CMD_CALLADMIN, CMD_SENDMSG2MONITOR, CMD_QUERY_OFFLINE_CLIENTS};
  const DWORD command = commands[input.Byte() % 3];
  std::vector<BYTE> datagram = RequestPackage(command, 0, input.Rest());
  package reader(datagram.data(), static_cast<DWORD>(datagram.size()));
  if (command == CMD_QUERY_OFFLINE_CLIENTS) {
    ReadOfflineSeats(reader);
    return 0;
  }
  const std::optional<SeatMessage> message = ReadSeatMessage(reader, command);
  Promise(!message || !message->host.empty(), "a message row names its seat");
  return 0;
}
