/*
 * Sends a seat's power action as one UDP request and reports whether that request succeeded; the
 * answer's content is not looked at.
 */
#include <monitor/seat_power.h>

#include <net/package.h>
#include <net/udp_socket.h>

std::array<BYTE, 48> BuildSeatPowerPackage(SeatPowerAction action) {
  // Zeroed first, so whatever the two numbers leave unwritten stays zero.
  std::array<BYTE, 48> bytes{};
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), CMD_SEAT_POWER, 0);
  p.WriteU32(3);
  p.WriteU32(static_cast<DWORD>(action));
  return bytes;
}

bool RequestSeatPower(DWORD ipv4, SeatPowerAction action, WORD port, int cancelFd) {
  const auto bytes = BuildSeatPowerPackage(action);
  CUDPSocket socket(port);
  std::unique_ptr<BYTE[]> answer;
  return socket.Request(static_cast<DWORD>(bytes.size()), ipv4, bytes.data(), answer, cancelFd);
}
