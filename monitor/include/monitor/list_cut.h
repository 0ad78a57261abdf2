// How far the console reads a list that the voice service sends: the service writes each list
// into one package of 65,536 bytes, so rows that start beyond that are not its own. A reader
// keeps what it reads up to there (or up to what the console keeps) and drops the rest.
#pragma once

#include <merix/package_header.h>
#include <net/package.h>
#include <win/types.h>

constexpr DWORD kListReplyBytes = PACKAGE_BUFFER_SIZE;

// Whether another row may be read: it starts within the service's package.
inline bool ListRowFits(const package& reader) { return reader.Position() < kListReplyBytes; }

// One log line for a list of which only the first rows were kept.
void LogListCut(DWORD command, DWORD kept, DWORD announced);
