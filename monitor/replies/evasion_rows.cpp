/*
 * Reads the cloud service's evasion and white-list replies into rows, and sorts, formats and
 * checks them for the page. Addresses stay in wire order from reader to row; they are turned to
 * host order only as a sort key, and the dotted-text functions work on wire order directly. The
 * list readers consume rows beyond the kept number too, because fields may follow them. The name
 * rules at the end match what the readers and the request format can carry.
 */
#include "replies/evasion_rows.h"

#include <monitor/list_cut.h>
#include <monitor/time_texts.h>
#include <net/protocol/cloud_commands.h>
#include <net/text_conv.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Wide(const std::string& ansi) {
  std::wstring text;
  AnsiToWide(ansi.c_str(), text);
  return text;
}

}  // namespace

std::wstring ReadSeatName(package& reader) {
  // One place more than the longest name, and zeroed, so a name of 19 characters still ends in a
  // terminator.
  wchar_t name[kWhiteNameMaxLength + 1] = {};
  reader.ReadWStr20(name);
  return name;
}

// Compares character by character, not by number: "PC10" comes before "pc2" because '1' is below
// '2'. When one name begins the other, the shorter comes first, so "pc1" is before "PC10".
int CompareSeatNames(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {

template <class Key>
void SortBy(std::vector<EvasionRow>& rows, bool descending, Key key) {
  std::stable_sort(rows.begin(), rows.end(), [&](const EvasionRow& a, const EvasionRow& b) {
    // Descending order swaps the operands instead of negating the result. Equal keys then compare
    // false both ways, as std::stable_sort requires, and keep their earlier order in either
    // direction.
    return descending ? key(b) < key(a) : key(a) < key(b);
  });
}

}  // namespace

CurrentEvasions ReadCurrentEvasions(package& reader) {
  CurrentEvasions list;
  const DWORD count = reader.ReadU32();
  // The loop must not stop once the list is full: the history count stands behind the last row,
  // and an early end would take row bytes for it.
  for (DWORD i = 0; i < count; ++i) {
    EvasionRow row;
    row.name = ReadSeatName(reader);
    row.ipv4 = reader.ReadU32();
    row.begin = reader.ReadI32();
    row.end = reader.ReadI32();
    row.duration = reader.ReadU32();
    // This byte is not kept, but it must be consumed or the next row would begin one byte early.
    reader.ReadByte();
    KeepListRow(list.rows, std::move(row));
  }
  LogListCut(merix::CMD_QUERY_EVASION, list.rows.size(), count);
  list.historyCount = reader.ReadU32();
  return list;
}

EvasionHistory ReadEvasionHistory(package& reader) {
  EvasionHistory history;
  history.count = reader.ReadU32();
  size_t shown = 0;  // the entries with a duration: the others are never listed
  for (DWORD i = 0; i < history.count; ++i) {
    EvasionRow row;
    row.name = ReadSeatName(reader);
    row.ipv4 = reader.ReadU32();
    ReadSeatName(reader);  // the MAC address
    row.begin = reader.ReadI32();
    row.end = reader.ReadI32();
    row.duration = reader.ReadU32();
    if (row.duration == 0) continue;
    ++shown;
    KeepListRow(history.rows, std::move(row));
  }
  // Compared with shown, not with the reply's count, so entries left out for having no duration do
  // not pass for a cut list. Of 5 entries with 2 of duration 0, shown is 3 while history.count
  // stays 5.
  LogListCut(merix::CMD_QUERY_EVASION_HISTORY, history.rows.size(), shown);
  history.currentCount = reader.ReadU32();
  return history;
}

std::vector<WhiteUserRecord> ReadAddedWhiteUsers(package& reader) {
  std::vector<WhiteUserRecord> records;
  const DWORD count = reader.ReadU32();
  for (DWORD i = 0; i < count; ++i) KeepListRow(records, WhiteUserRecord{ReadSeatName(reader), L"", 0});
  LogListCut(merix::CMD_ADD_WHITEUSER, records.size(), count);
  return records;
}

std::vector<WhiteUserRecord> ReadWhiteUsers(package& reader) {
  std::vector<WhiteUserRecord> records;
  const DWORD rows = reader.ReadU32();
  // Read only to step over it: each row is taken as name, address and MAC whatever this number
  // says.
  reader.ReadU32();  // the column count
  for (DWORD i = 0; i < rows; ++i) {
    WhiteUserRecord record;
    record.name = ReadSeatName(reader);
    record.ipv4 = reader.ReadU32();
    record.mac = ReadSeatName(reader);
    KeepListRow(records, std::move(record));
  }
  LogListCut(merix::CMD_QUERY_WHITEUSER, records.size(), rows);
  return records;
}

void SortEvasionRows(std::vector<EvasionRow>& rows, int column, bool descending) {
  switch (column) {
    case 0:
      // Names need a sort of their own, since CompareSeatNames gives a three-way result and SortBy
      // wants a key with "<".
      std::stable_sort(rows.begin(), rows.end(), [&](const EvasionRow& a, const EvasionRow& b) {
        const int order = CompareSeatNames(a.name, b.name);
        return descending ? order > 0 : order < 0;
      });
      break;
    case 1:
      SortBy(rows, descending, [](const EvasionRow& r) { return ntohl(r.ipv4); });
      break;
    case 2:
      SortBy(rows, descending, [](const EvasionRow& r) { return r.begin; });
      break;
    case 3:
      SortBy(rows, descending, [](const EvasionRow& r) { return r.end; });
      break;
    case 4:
      SortBy(rows, descending, [](const EvasionRow& r) { return r.duration; });
      break;
    default:
      break;
  }
}

std::wstring DottedAddress(DWORD ipv4) {
  in_addr address{};
  address.s_addr = ipv4;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return Wide(text);
}

DWORD ParseDottedAddress(const std::wstring& text) {
  in_addr address{};
  return inet_pton(AF_INET, Ansi(text).c_str(), &address) == 1 ? address.s_addr : 0;
}

std::vector<std::wstring> EvasionRowTexts(const EvasionRow& row, bool history) {
  std::vector<std::wstring> texts{row.name, DottedAddress(row.ipv4), Wide(FormatDateTime(row.begin)),
                                  history ? Wide(FormatDateTime(row.end)) : L"------",
                                  Wide(FormatDuration(row.duration))};
  // A history row has six texts and a current row five, so the two need lists with different
  // column counts.
  if (history) texts.push_back(L"                无");
  return texts;
}

std::vector<std::wstring> WhiteNamesOfEntries(const std::vector<std::wstring>& entries) {
  std::vector<std::wstring> names;
  for (const std::wstring& entry : entries) {
    const size_t colon = entry.find(L':');
    // "PC01:x" gives "PC01". An entry without a colon is skipped, and one that begins with a colon
    // gives an empty name.
    if (colon != std::wstring::npos) names.push_back(entry.substr(0, colon));
  }
  return names;
}

// The first failing test decides the message: a name of 20 characters that also holds "|" is
// refused for its length.
std::wstring WhiteNameProblem(const std::wstring& name) {
  if (name.empty()) return L"请输入主机名";
  if (name.size() > kWhiteNameMaxLength) return L"主机名最多19个字符";
  // The requests join names with "|" and end each entry with ":".
  if (name.find_first_of(L"|:") != std::wstring::npos) return L"主机名不能包含“|”或“:”";
  return {};
}
