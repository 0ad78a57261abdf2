// Reading the voice service's pushes to the console: a seat's call (0xA00D), a seat's chat
// message (0xA012) and the seats whose link is gone (0xA021). A push that cannot be read is
// dropped with a log line; it never becomes a row.
#pragma once

#include <net/package.h>
#include <net/protocol/voice_commands.h>
#include <win/types.h>

#include <optional>
#include <string>
#include <vector>

struct SeatMessage {
  DWORD ipv4 = 0;  // the seat's connection's address, as the voice service stamped it
  std::wstring host;
  std::wstring text;
  LONGLONG time = 0;
};

// What a seat keeps of its messages for its chat: the newest, older ones go first.
constexpr size_t kMostSeatMessages = 200;

// The pushes of one seat that waited together for the window: how many there were, the name
// the latest gave, and the newest of their messages (a seat's record keeps no more anyway).
struct SeatMessages {
  DWORD ipv4 = 0;
  std::wstring host;
  int count = 0;
  std::vector<SeatMessage> messages;  // oldest first

  void Add(SeatMessage message);
  // Pushes of the same seat that came after these.
  void Merge(SeatMessages later);
};

// What the console keeps of a seat's name and of one call or chat message, in characters: a seat
// names itself in at most 15, the front desk types at most 100, and a seat's message may be a few
// times that. A longer one ends in "…".
constexpr size_t kKeptHostChars = 64;
constexpr size_t kKeptTextChars = 400;
void CutWithMark(std::wstring& text, size_t most);

// The reader stands behind the header. Empty for a short body, JSON that does not parse, keys of
// the wrong type, an empty host name or no seat address. The name and the text are cut as above.
std::optional<SeatMessage> ReadSeatMessage(package& reader, DWORD command);
// The addresses of an 0xA021 body, as many as the console keeps of a list (list_cut.h; a longer
// list loses the rest); empty when the count reaches beyond the body.
std::vector<DWORD> ReadOfflineSeats(package& reader);
