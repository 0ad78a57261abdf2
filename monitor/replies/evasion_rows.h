// The fee-evasion page's data: the seats of the current and the historical evasions and of the
// white list, how the cloud service's replies and pushes are read into them, how the history is
// sorted and how a row reads in the list. Shared by the page (user-interface thread) and its
// workers.
#pragma once

#include <net/package.h>
#include <win/types.h>

#include <string>
#include <vector>

constexpr int kWhiteNameMaxLength = 19;  // seat names on the wire

struct EvasionRow {
  std::wstring name;  // at most 19 characters
  DWORD ipv4 = 0;     // as on the wire: first octet in the lowest byte
  INT begin = 0;
  INT end = 0;  // history: the end; current rows: the service's last update (not shown)
  DWORD duration = 0;
};

struct CurrentEvasions {
  std::vector<EvasionRow> rows;
  DWORD historyCount = 0;
};

struct EvasionHistory {
  std::vector<EvasionRow> rows;  // without the entries of duration 0
  DWORD count = 0;               // every entry of the reply
  DWORD currentCount = 0;
};

// Readers positioned behind the header; they throw std::out_of_range for a name over 19
// characters or a field past the end, and the caller drops the whole reply. Every row is read,
// but a list keeps at most kMostListRows (list_cut.h); the rest is dropped with a log line.
CurrentEvasions ReadCurrentEvasions(package& reader);
// A name field of at most 19 characters.
std::wstring ReadSeatName(package& reader);
EvasionHistory ReadEvasionHistory(package& reader);

struct WhiteUserRecord {
  std::wstring name;
  std::wstring mac;
  DWORD ipv4 = 0;
};

// The names an add request's reply confirms (names only), and the white list (behind its row
// and column counts); they throw as the readers above.
std::vector<WhiteUserRecord> ReadAddedWhiteUsers(package& reader);
std::vector<WhiteUserRecord> ReadWhiteUsers(package& reader);

// Sorts by the column of the page's list: 0 name, 1 address, 2 begin, 3 end, 4 duration; other
// columns leave the order. Addresses compare in host order, so 10.0.0.2 comes before 192.168.0.1.
void SortEvasionRows(std::vector<EvasionRow>& rows, int column, bool descending);

// The list's texts of a row: name, dotted address, begin, end ("------" for a current row),
// duration, and for a history row the empty operation cell.
std::vector<std::wstring> EvasionRowTexts(const EvasionRow& row, bool history);

// Seat names compare ignoring case, as everywhere in the café.
int CompareSeatNames(const std::wstring& a, const std::wstring& b);

std::wstring DottedAddress(DWORD ipv4);
// The dotted text as a wire-order address; 0 for anything else.
DWORD ParseDottedAddress(const std::wstring& text);

// The body of an add request: the name before the first ":" of every entry that has one.
std::vector<std::wstring> WhiteNamesOfEntries(const std::vector<std::wstring>& entries);
// Why the white-list dialog refuses a typed name, or an empty text when it may be sent.
std::wstring WhiteNameProblem(const std::wstring& name);
