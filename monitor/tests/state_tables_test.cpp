/*
 * Exercises two in-memory tables of shared records: TextVoiceTable, which holds ten records under
 * ids 1 to 10, and HostInfoTable, which is keyed by IPv4 address. Voice and FillOneToTen prepare
 * the voice records, and the tests observe the tables through returned ids, counts and copies.
 * Each test builds its own tables, so their order does not matter.
 */
#include <monitor/host_info_table.h>
#include <monitor/text_voice_table.h>

#include <gtest/gtest.h>

#include <cwchar>

namespace {

std::shared_ptr<tagTextVoiceCmd> Voice(DWORD id, const wchar_t* text) {
  auto record = std::make_shared<tagTextVoiceCmd>();
  record->id = id;
  // The texts used here are far shorter than 1024, so wcsncpy fills the rest with zeros and the
  // text is terminated.
  std::wcsncpy(record->text, text, 1024);
  return record;
}

void FillOneToTen(TextVoiceTable& table) {
  for (DWORD id = 1; id <= 10; ++id) table.Put(Voice(id, (L"text " + std::to_wstring(id)).c_str()));
}

}  // namespace

TEST(TextVoiceTable, AllocatesTheSmallestFreeIdThenTheSmallestHeld) {
  TextVoiceTable table;
  EXPECT_EQ(table.FindOrAllocId(L"anything"), 1);
  table.Put(Voice(1, L"a"));
  table.Put(Voice(2, L"b"));
  table.Put(Voice(4, L"c"));
  // Ids 1, 2 and 4 are held, which makes 3 the smallest gap.
  EXPECT_EQ(table.FindOrAllocId(L"new"), 3);

  TextVoiceTable full;
  FillOneToTen(full);
  // With no gap left the answer is an id still in use; a Put under it replaces that record.
  EXPECT_EQ(full.FindOrAllocId(L"new"), 1);
  full.Remove(6);
  EXPECT_EQ(full.FindOrAllocId(L"new"), 6);
}

TEST(TextVoiceTable, FindsTextIgnoringCase) {
  TextVoiceTable table;
  table.Put(Voice(5, L"Hello World"));
  table.Put(Voice(7, L"hello world"));
  // Both records match once case is ignored, and 5 is expected, not 7.
  EXPECT_EQ(table.FindId(L"HELLO world"), 5);
  EXPECT_EQ(table.FindOrAllocId(L"hello WORLD"), 5);
  EXPECT_EQ(table.FindId(L"hello"), -1);
}

TEST(TextVoiceTable, NewIdOnAFullTableTakesTheSmallestPlace) {
  TextVoiceTable table;
  FillOneToTen(table);
  auto record = Voice(11, L"eleven");
  EXPECT_EQ(table.Put(record), 10);
  // Put writes the id it chose back into the caller's record, so 11 has become 1.
  EXPECT_EQ(record->id, 1u);
  EXPECT_EQ(table.FindId(L"eleven"), 1);
  EXPECT_EQ(table.FindId(L"text 1"), -1);

  // A longer list keeps the records put last: each new id replaces the smallest held.
  for (DWORD id = 12; id <= 14; ++id) table.Put(Voice(id, (L"more " + std::to_wstring(id)).c_str()));
  EXPECT_EQ(table.FindId(L"more 14"), 1);
  EXPECT_EQ(table.Copy().size(), 10u);
}

TEST(TextVoiceTable, PutReplacesAnEntryWithTheSameId) {
  TextVoiceTable table;
  table.Put(Voice(3, L"old"));
  EXPECT_EQ(table.Put(Voice(3, L"new")), 1);
  EXPECT_EQ(table.FindId(L"new"), 3);
  EXPECT_EQ(table.FindId(L"old"), -1);
}

TEST(TextVoiceTable, RemoveOfAMissingIdLeavesTheTable) {
  TextVoiceTable table;
  table.Put(Voice(1, L"a"));
  table.Put(Voice(2, L"b"));
  // Remove returns how many records are left, so a missing id shows as an unchanged 2.
  EXPECT_EQ(table.Remove(9), 2);
  EXPECT_EQ(table.Remove(1), 1);
  table.Clear();
  EXPECT_EQ(table.Remove(2), 0);
}

TEST(HostInfoTable, KeepsTheFirstRecordOfAnAddress) {
  HostInfoTable table;
  auto first = std::make_shared<tagHostInfo>();
  std::wcscpy(first->name, L"A01");
  first->ipv4 = 0x0A01A8C0;
  auto second = std::make_shared<tagHostInfo>(*first);
  std::wcscpy(second->name, L"A02");
  table.Add(first);
  table.Add(second);
  auto copy = table.Copy();
  ASSERT_EQ(copy.size(), 1u);
  // The later record for the address is ignored, whereas in TextVoiceTable a later Put wins.
  EXPECT_STREQ(copy.at(0x0A01A8C0)->name, L"A01");
  table.Clear();
  EXPECT_TRUE(table.Copy().empty());
}
