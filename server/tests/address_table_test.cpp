// The table of records per address: it keeps at most its bound, forgets the oldest of the records
// that may be forgotten, never a held one, and has no room while all are held.
#include <server/voice/address_table.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

using Table = merix::AddressTable<std::string>;

struct Case {
  const char* name;
  // On a table of three: "+N" finds or adds address N, "hN" holds it, "nN" makes it the newest
  // that may be forgotten.
  const char* steps;
  std::set<DWORD> kept;
  std::set<DWORD> refused;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AddressTableCases : public testing::TestWithParam<Case> {};

TEST_P(AddressTableCases, KeepsTheBoundAndForgetsTheOldestNotHeld) {
  Table table(3);
  std::set<DWORD> refused;
  std::istringstream steps(GetParam().steps);
  for (std::string step; steps >> step;) {
    const DWORD ip = static_cast<DWORD>(std::stoul(step.substr(1)));
    bool added = false;
    if (step[0] == '+' && !table.FindOrAdd(ip, added)) refused.insert(ip);
    if (step[0] == 'h') table.Hold(*table.Find(ip));
    if (step[0] == 'n') table.MarkNewest(*table.Find(ip));
  }
  std::set<DWORD> kept;
  for (const Table::Entry& entry : table) kept.insert(entry.ip());
  EXPECT_EQ(kept, GetParam().kept);
  EXPECT_EQ(refused, GetParam().refused);
  EXPECT_LE(table.Size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AddressTableCases,
    testing::Values(
        Case{"the oldest goes first", "+1 +2 +3 +4 +5", {3, 4, 5}, {}},
        Case{"finding an address leaves its place", "+1 +2 +3 +1 +4", {2, 3, 4}, {}},
        Case{"marked as the newest, it goes last", "+1 +2 +3 n1 +4", {1, 3, 4}, {}},
        Case{"a held record stays", "+1 h1 +2 +3 +4 +5", {1, 4, 5}, {}},
        Case{"no room while every record is held", "+1 h1 +2 h2 +3 h3 +4 +5", {1, 2, 3}, {4, 5}},
        Case{"let go again, it may go", "+1 h1 +2 h2 +3 h3 n2 +4", {1, 3, 4}, {}},
        Case{"let go in turn, the first let go goes first", "+1 h1 +2 h2 +3 h3 n3 n1 +4 +5", {2, 4, 5}, {}}));

TEST(AddressTable, AForgottenRecordsPlaceServesTheNewAddressWithAFreshRecord) {
  Table table(2);
  bool added = false;
  Table::Entry* first = table.FindOrAdd(1, added);
  first->record = "first";
  table.FindOrAdd(2, added)->record = "second";
  Table::Entry* third = table.FindOrAdd(3, added);
  EXPECT_TRUE(added);
  EXPECT_EQ(third->ip(), 3u);
  EXPECT_EQ(third->record, "");
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_EQ(table.Find(3), third);
  EXPECT_EQ(table.Find(2)->record, "second");
  EXPECT_EQ(table.FindOrAdd(2, added)->record, "second");
  EXPECT_FALSE(added);
  table.Clear();
  EXPECT_EQ(table.Size(), 0u);
  EXPECT_NE(table.FindOrAdd(1, added), nullptr);  // the order starts anew
}

}  // namespace
