// What a package of the voice service becomes on the link's worker, before the window thread
// sees it. The lists are read there into records, as many as the console keeps or one package
// of the service can hold; the rest of a longer list is dropped with one log line, so a reply of
// any size costs the console no more than an honest one. The seats' pushes are read there too.
// Any other package travels as its bytes: the service writes none longer than its package
// buffer, and a longer one is dropped.
#pragma once

#include "replies/cast_records.h"

#include <monitor/seat_push.h>
#include <monitor/text_voice_table.h>
#include <net/package.h>
#include <win/types.h>

#include <memory>
#include <optional>
#include <vector>

struct ServiceReply {
  DWORD command = 0;
  std::vector<BYTE> bytes;                                   // the package, for the commands not read here
  std::optional<SeatMessages> seatMessages;                  // 0xA00D, 0xA012: one push, or a seat's taken together
  std::vector<DWORD> offlineSeats;                           // 0xA021
  std::vector<std::shared_ptr<tagTextVoiceCmd>> textVoices;  // 0xA014
  std::vector<tagNomalCastInfo> nomalCasts;                  // 0xA001
  std::vector<merix::tagTimeCastInfo> themes;                // 0xA002
  std::vector<tagSetTimeCastCmd> timeRows;                   // 0xA024
};

// The reader stands behind the header. Empty for a package the console drops: a failure status,
// an 0xA021 without a body, a push that cannot be read, a package longer than the service's
// buffer that is not a list. Throws std::out_of_range for a list that ends early or breaks a
// text's bound: such a reply changes nothing.
std::optional<ServiceReply> ReadServiceReply(package& reader);

// At most the table's ten of an 0xA014 reply.
std::vector<std::shared_ptr<tagTextVoiceCmd>> ReadTextVoices(package& reader);
