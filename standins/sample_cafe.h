// The sample café that the stand-ins of its outside parts share: the seats, the diskless-boot
// server that runs them and which of them the billing system bills, so that the hub finds two
// seats in use, and one that runs without being billed.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

struct SampleSeat {
  const wchar_t* name;
  BYTE lastByte;  // of its address 127.0.0.x
  const wchar_t* mac;
  bool billed;
};

inline const std::vector<SampleSeat>& SampleSeats() {
  static const std::vector<SampleSeat> seats = {
      {L"A01", 4, L"00-1A-2B-3C-4D-04", true},
      {L"A02", 5, L"00-1A-2B-3C-4D-05", true},
      {L"A03", 6, L"00-1A-2B-3C-4D-06", false},
  };
  return seats;
}

// The seat's address in network byte order.
inline DWORD SampleSeatIp(const SampleSeat& seat) { return 127u | (static_cast<DWORD>(seat.lastByte) << 24); }

// The diskless-boot server that runs every sample seat.
constexpr const char* kSampleBootServer = "127.0.0.1";
