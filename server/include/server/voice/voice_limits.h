#pragma once
#include <cstddef>

namespace merix {

// The longest texts the voice service stores and lists, in UTF-16 characters.
constexpr size_t kThemeLimit = 48;
constexpr size_t kModifiedThemeLimit = 49;  // a changed common broadcast keeps one more
constexpr size_t kContentLimit = 510;
constexpr size_t kTimeLimit = 510;  // "HH:MM" times joined by "|"
// Longest text voice that the list reply can carry back.
constexpr size_t kTextVoiceTextLimit = 1024;
constexpr size_t kTextVoiceFileLimit = 255;

// Timed-broadcast time rows: each is loaded and checked every minute, so a console cannot add
// without end.
constexpr int kTimeRowsPerBroadcast = 100;
constexpr int kTimeRowsInAll = 2000;

// Seat addresses the service keeps (records, last calls, chat allowances): room for twice the
// largest café by default ("maxseatrecords"), and at most what one reply listing the gone seats
// carries.
constexpr size_t kSeatRecords = 4096;
constexpr size_t kFewestSeatRecords = 16;
constexpr size_t kMostSeatRecords = 16373;

}  // namespace merix
