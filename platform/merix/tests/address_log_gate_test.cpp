#include "address_log_gate.h"

#include <gtest/gtest.h>

using merix_internal::AddressLogGate;

namespace {

using Line = AddressLogGate::Line;
const AddressLogGate::Clock::time_point kFirstLine = AddressLogGate::Clock::time_point(std::chrono::hours(1));

TEST(AddressLogGate, OneLineOfEachKindPerAddressAndMinute) {
  AddressLogGate gate;
  EXPECT_TRUE(gate.Admit(Line::NotReading, 1, kFirstLine));
  EXPECT_FALSE(gate.Admit(Line::NotReading, 1, kFirstLine + AddressLogGate::kInterval - std::chrono::seconds(1)));
  EXPECT_TRUE(gate.Admit(Line::NotReading, 2, kFirstLine));
  EXPECT_TRUE(gate.Admit(Line::Incomplete, 1, kFirstLine));
  EXPECT_TRUE(gate.Admit(Line::NotReading, 1, kFirstLine + AddressLogGate::kInterval));
}

TEST(AddressLogGate, AddressesBeyondTheRecordsKeptGoUnloggedUntilAMinuteHasPassed) {
  AddressLogGate gate;
  for (DWORD address = 0; address < AddressLogGate::kMaxRecords; ++address)
    ASSERT_TRUE(gate.Admit(Line::Evicted, address, kFirstLine));
  EXPECT_FALSE(gate.Admit(Line::Evicted, AddressLogGate::kMaxRecords, kFirstLine));
  EXPECT_TRUE(gate.Admit(Line::Evicted, AddressLogGate::kMaxRecords, kFirstLine + AddressLogGate::kInterval));
}

// A full record makes room as its oldest lines' minute ends, not once every line's has.
TEST(AddressLogGate, AFullRecordTakesANewAddressOnceItsOldestLineIsAMinuteOld) {
  AddressLogGate gate;
  const auto later = kFirstLine + std::chrono::seconds(30);
  for (DWORD address = 0; address < AddressLogGate::kMaxRecords; ++address)
    ASSERT_TRUE(gate.Admit(Line::Evicted, address, address == 0 ? kFirstLine : later));
  EXPECT_FALSE(gate.Admit(Line::Evicted, AddressLogGate::kMaxRecords, later));
  EXPECT_FALSE(gate.Admit(Line::Evicted, AddressLogGate::kMaxRecords,
                          kFirstLine + AddressLogGate::kInterval / 2 + std::chrono::seconds(1)));
  EXPECT_TRUE(gate.Admit(Line::Evicted, AddressLogGate::kMaxRecords, kFirstLine + AddressLogGate::kInterval));
  EXPECT_FALSE(gate.Admit(Line::Evicted, AddressLogGate::kMaxRecords + 1, kFirstLine + AddressLogGate::kInterval));
}

}  // namespace
