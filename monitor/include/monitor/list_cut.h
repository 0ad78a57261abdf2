// How much of a list reply the console keeps. A list of the voice service comes in one package
// of 65,536 bytes, so rows that start beyond that are not its own; and of any list, from either
// service, the console keeps at most kMostListRows rows, more than a café has seats, broadcasts
// or white-listed names. A reader keeps what it reads up to there and drops the rest, told in
// the log at most once a minute per list with the count.
#pragma once

#include <merix/package_header.h>
#include <net/package.h>
#include <win/types.h>

#include <vector>

constexpr DWORD kListReplyBytes = PACKAGE_BUFFER_SIZE;
constexpr DWORD kMostListRows = 2048;

// Whether a list of the voice service that holds kept rows may take another: it starts within
// the service's package and the list has room.
inline bool ListRowFits(const package& reader, size_t kept) {
  return kept < kMostListRows && reader.Position() < kListReplyBytes;
}

// A row read from a list stays while the list has room. The cloud service's lists are read to
// their end all the same, as counts follow their rows.
template <class Row>
void KeepListRow(std::vector<Row>& rows, Row row) {
  if (rows.size() < kMostListRows) rows.push_back(std::move(row));
}

// The list of the command announced more rows than the console kept.
void LogListCut(DWORD command, size_t kept, size_t announced);
