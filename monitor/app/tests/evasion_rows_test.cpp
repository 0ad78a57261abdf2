// Reading the cloud service's evasion lists, sorting the history and the texts of a row.
#include "evasion_packages.h"

#include <replies/evasion_rows.h>

#include <monitor/link_checks.h>
#include <monitor/list_cut.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// Checks the readers and row helpers on packages built in memory, with no sockets or threads. A
// test writes entries into bytes, reads them through a package and compares the rows, and the
// count that follows them where the list has one. The other tests give rows or texts directly to
// the sorting, formatting and name checks. Addresses stay in network byte order throughout, as
// inet_addr returns them, and this matters wherever they are compared by size.
DWORD Ip(const char* dotted) { return inet_addr(dotted); }

package Reader(std::vector<BYTE>& bytes) { return package(bytes.data(), static_cast<DWORD>(bytes.size())); }

TEST(EvasionRows, ACurrentListIsReadWholeWithItsHistoryCount) {
  // An entry is a name, an address, a begin, an end and a duration, here 250 - 100 = 150. The
  // history count 7 follows the rows, so it comes out right only if both rows were read to their
  // exact length.
  auto bytes =
      CurrentEvasionsPackage({{L"PC-01", Ip("192.168.7.31"), 100, 250, 150}, {L"PC-02", Ip("10.0.0.2"), 1, 2, 1}}, 7);
  package reader = Reader(bytes);
  const CurrentEvasions list = ReadCurrentEvasions(reader);
  ASSERT_EQ(list.rows.size(), 2u);
  EXPECT_EQ(list.rows[0].name, L"PC-01");
  EXPECT_EQ(list.rows[0].ipv4, Ip("192.168.7.31"));
  EXPECT_EQ(list.rows[0].begin, 100);
  EXPECT_EQ(list.rows[0].end, 250);
  EXPECT_EQ(list.rows[0].duration, 150u);
  EXPECT_EQ(list.historyCount, 7u);
}

TEST(EvasionRows, ANameOfTwentyCharactersOrACountPastTheDataThrows) {
  // Twenty characters is the first length refused; the white-name test below accepts 19.
  auto longName = CurrentEvasionsPackage({{std::wstring(20, L'N'), 1, 0, 0, 0}}, 0);
  package reader = Reader(longName);
  EXPECT_THROW(ReadCurrentEvasions(reader), std::out_of_range);
  // The package promises three rows and holds none, so reading has to fail at the end of the data
  // and not return empty rows.
  auto shortOfRows = EvasionPackage(3331, [](package& p) { p.WriteU32(3); });
  package cut = Reader(shortOfRows);
  EXPECT_THROW(ReadCurrentEvasions(cut), std::out_of_range);
}

TEST(EvasionRows, AHistoryKeepsTheEntriesWithADurationAndCountsThemAll) {
  // B has a duration of 0 and gets no row, which leaves A and C, while count still covers all
  // three entries. The 2 after the entries is the number of current evasions.
  auto bytes = HistoryPackage({{L"A", 1, 10, 20, 10}, {L"B", 2, 30, 30, 0}, {L"C", 3, 40, 70, 30}}, 2);
  package reader = Reader(bytes);
  const EvasionHistory history = ReadEvasionHistory(reader);
  ASSERT_EQ(history.rows.size(), 2u);
  EXPECT_EQ(history.rows[1].name, L"C");
  EXPECT_EQ(history.count, 3u);
  EXPECT_EQ(history.currentCount, 2u);
}

TEST(EvasionRows, AListOfTheCloudServiceOfAnyLengthKeepsTheConsolesBoundAndTheCountAfterIt) {
  // A thousand rows beyond the bound, so that each list must be cut and there is data left to step
  // over.
  static constexpr DWORD kRows = kMostListRows + 1000;
  const std::vector<EvasionEntry> entries(kRows, EvasionEntry{L"PC-01", Ip("10.0.0.1"), 10, 20, 10});
  // Builds the three lists of names, which differ in layout: 3334 has a column count and puts a
  // number and a text after each name, 3339 puts a number before it, and 3329 has names alone.
  const auto names = [](DWORD command, bool withAddresses) {
    return EvasionPackage(command, [=](package& p) {
      p.WriteU32(kRows);
      if (command == 3334) p.WriteU32(3);  // the white list's column count
      for (DWORD i = 0; i < kRows; ++i) {
        if (command == 3339) p.WriteU32(i);
        p.WriteWStr(L"PC-01");
        if (withAddresses && command == 3334) {
          p.WriteU32(i);
          p.WriteWStr(L"00-1A-2B-3C-4D-5E");
        }
      }
    });
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    // Lists with no count after their rows return 0 here, to match a countAfter of 0.
    std::function<std::pair<size_t, DWORD>(package&)> read;  // rows kept, the count after them
    DWORD countAfter;
  };
  const Case cases[] = {
      {"current evasions", CurrentEvasionsPackage(entries, 77),
       [](package& r) {
         const CurrentEvasions list = ReadCurrentEvasions(r);
         return std::make_pair(list.rows.size(), list.historyCount);
       },
       77},
      {"history", HistoryPackage(entries, 55),
       [](package& r) {
         const EvasionHistory history = ReadEvasionHistory(r);
         // The history's own count is that of the service, kRows, even though fewer rows are kept.
         EXPECT_EQ(history.count, kRows);
         return std::make_pair(history.rows.size(), history.currentCount);
       },
       55},
      {"white list", names(3334, true), [](package& r) { return std::make_pair(ReadWhiteUsers(r).size(), DWORD{0}); },
       0},
      {"names added to the white list", names(3329, false),
       [](package& r) { return std::make_pair(ReadAddedWhiteUsers(r).size(), DWORD{0}); }, 0},
      {"idle seats", names(3339, false), [](package& r) { return std::make_pair(ReadHostList(r).size(), DWORD{0}); },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const and Reader takes a modifiable vector, so each case is read from a copy.
    std::vector<BYTE> bytes = c.bytes;
    package reader = Reader(bytes);
    const auto [kept, countAfter] = c.read(reader);
    EXPECT_EQ(kept, kMostListRows);
    // The count lies behind the 1000 surplus rows. It is right only if the reader walks through
    // them after it has stopped keeping rows; stopping at the bound would take row data for the
    // count.
    EXPECT_EQ(countAfter, c.countAfter);
  }
}

TEST(EvasionRows, AddressesSortInHostOrder) {
  std::vector<EvasionRow> rows{{L"b", Ip("192.168.0.1")}, {L"a", Ip("10.0.0.2")}, {L"c", Ip("10.0.0.1")}};
  SortEvasionRows(rows, 1, false);
  EXPECT_EQ(DottedAddress(rows[0].ipv4), L"10.0.0.1");
  EXPECT_EQ(DottedAddress(rows[1].ipv4), L"10.0.0.2");
  EXPECT_EQ(DottedAddress(rows[2].ipv4), L"192.168.0.1");
  SortEvasionRows(rows, 1, true);
  EXPECT_EQ(DottedAddress(rows[0].ipv4), L"192.168.0.1");
}

TEST(EvasionRows, EachColumnSortsByItsKeyAndTheOperationColumnKeepsTheOrder) {
  // The begin of -5 must sort as a signed value: column 2 gives -5, 1, 7, so pc-B comes first,
  // where an unsigned comparison would put it last.
  const std::vector<EvasionRow> rows{{L"pc-B", 1, -5, 9, 30}, {L"PC-a", 2, 7, 3, 10}, {L"pc-c", 3, 1, 5, 20}};
  const struct {
    int column;
    std::vector<std::wstring> ascending;
  } cases[] = {{0, {L"PC-a", L"pc-B", L"pc-c"}},
               {2, {L"pc-B", L"pc-c", L"PC-a"}},
               {3, {L"PC-a", L"pc-c", L"pc-B"}},
               {4, {L"PC-a", L"pc-c", L"pc-B"}},
               {5, {L"pc-B", L"PC-a", L"pc-c"}}};
  for (const auto& c : cases) {
    for (bool descending : {false, true}) {
      // Each sort starts from the original order, which is what column 5 has to give back.
      std::vector<EvasionRow> sorted = rows;
      SortEvasionRows(sorted, c.column, descending);
      std::vector<std::wstring> names;
      for (const EvasionRow& row : sorted) names.push_back(row.name);
      std::vector<std::wstring> expected = c.ascending;
      // Descending is the exact reverse for columns 0 to 4. Column 5 has no key, so the direction
      // changes nothing there.
      if (descending && c.column < 5) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(names, expected) << "column " << c.column << (descending ? " descending" : " ascending");
    }
  }
}

TEST(EvasionRows, ACurrentRowShowsDashesAsItsEndAndAHistoryRowItsEndAndNoButtons) {
  // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
  const EvasionRow row{L"PC-01", Ip("192.168.7.31"), 0, 3725, 3725};
  const auto current = EvasionRowTexts(row, false);
  ASSERT_EQ(current.size(), 5u);
  EXPECT_EQ(current[1], L"192.168.7.31");
  // The row does have an end, 3725, but as a current evasion it shows dashes in its place.
  EXPECT_EQ(current[3], L"------");
  EXPECT_EQ(current[4], L"1小时2分5秒");
  const auto history = EvasionRowTexts(row, true);
  ASSERT_EQ(history.size(), 6u);
  EXPECT_NE(history[3], L"------");
  EXPECT_EQ(history[5], L"                无");
  // Hours and minutes are written even when they are zero.
  EXPECT_EQ(EvasionRowTexts({L"x", 0, 0, 0, 59}, false)[4], L"0小时0分59秒");
}

TEST(EvasionRows, AddressesConvertBothWays) {
  EXPECT_EQ(ParseDottedAddress(L"192.168.7.31"), Ip("192.168.7.31"));
  // Text that is no address gives 0 and does not throw.
  EXPECT_EQ(ParseDottedAddress(L"no address"), 0u);
  EXPECT_EQ(DottedAddress(Ip("127.0.0.4")), L"127.0.0.4");
}

TEST(EvasionRows, OnlyEntriesWithAColonGiveANameToAdd) {
  // The name ends at the first colon, so c:x:y gives c, and an entry without a colon is skipped
  // while the others still count.
  const struct {
    std::vector<std::wstring> entries;
    std::vector<std::wstring> names;
  } cases[] = {{{L"pc1:0"}, {L"pc1"}}, {{L"a:0", L"b:1"}, {L"a", L"b"}}, {{L"nocolon", L"c:x:y"}, {L"c"}}};
  for (const auto& c : cases) EXPECT_EQ(WhiteNamesOfEntries(c.entries), c.names);
}

TEST(EvasionRows, AWhiteNameMustBeShortAndFreeOfTheSeparators) {
  // The limits match how names travel: 19 characters is the longest a row can hold, and a bar or
  // colon inside a name would split it when the entries of an addition are taken apart.
  const struct {
    std::wstring name;
    bool refused;
  } cases[] = {{L"", true},    {L"PC-01", false}, {std::wstring(19, L'x'), false}, {std::wstring(20, L'x'), true},
               {L"a|b", true}, {L"a:b", true}};
  // WhiteNameProblem returns a text saying what is wrong, so an empty result means the name is
  // accepted.
  for (const auto& c : cases) EXPECT_EQ(!WhiteNameProblem(c.name).empty(), c.refused) << c.name.size();
}

}  // namespace
