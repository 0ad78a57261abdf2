/*
 * Pins the byte layout of outgoing link and seat power packages and the filter for incoming
 * pushes. The builders' output is read back as 32-bit fields at fixed offsets, while the filter is
 * fed packages with one property wrong at a time.
 */
#include <monitor/net_work.h>
#include <monitor/link_package.h>
#include <monitor/seat_power.h>

#include "package_bytes.h"

#include <gtest/gtest.h>

TEST(LinkPackage, SizesAndLayout) {
  struct Case {
    DWORD command;
    size_t bodyBytes;
    size_t total;
  };
  // A body adds a 4-byte length and a closing zero: 40 + 4 + 100 + 1 = 145. Command 0xA016 carries
  // four more bytes before it, giving 149. An empty body adds neither length nor zero.
  const Case cases[] = {{0xA007, 0, 40}, {0xA016, 0, 44}, {0xA007, 100, 145}, {0xA016, 100, 149}};
  for (const Case& c : cases) {
    const std::string body(c.bodyBytes, 'j');
    std::vector<BYTE> bytes;
    ASSERT_TRUE(BuildLinkPackage(*NetCmdItem::Make(c.command, body), 1234567, bytes));
    ASSERT_EQ(bytes.size(), c.total) << c.total;
    EXPECT_EQ(U32At(bytes, 0), PACKAGE_MAGIC);
    EXPECT_EQ(U32At(bytes, 4), c.total);
    EXPECT_EQ(U32At(bytes, 8), c.command);
    EXPECT_EQ(U32At(bytes, 12), 0u);
    EXPECT_EQ(U32At(bytes, 16), 256u);
    EXPECT_EQ(U32At(bytes, 20), 0u);
    // The second builder argument appears at offset 40 for 0xA016 alone and moves the body's
    // length field to 44.
    const size_t bodyAt = c.command == 0xA016 ? 44 : 40;
    if (c.command == 0xA016) {
      EXPECT_EQ(U32At(bytes, 40), 1234567u);
    }
    if (c.bodyBytes) {
      EXPECT_EQ(U32At(bytes, bodyAt), c.bodyBytes);
      EXPECT_EQ(std::string(bytes.begin() + bodyAt + 4, bytes.end() - 1), body);
      EXPECT_EQ(bytes.back(), 0);
    }
  }
}

TEST(LinkPackage, ARequestTooLongForTheBufferIsNotBuilt) {
  std::vector<BYTE> bytes;
  // Header, length field and closing zero take 45 bytes, so this body fills exactly 65536. One
  // more character is refused, and the output from this successful build must be cleared.
  EXPECT_TRUE(BuildLinkPackage(*NetCmdItem::Make(0xA007, std::string(65536 - 45, 'x')), 0, bytes));
  EXPECT_FALSE(BuildLinkPackage(*NetCmdItem::Make(0xA007, std::string(65536 - 44, 'x')), 0, bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(ConsolePush, OnlyWholeCallsChatsAndOfflineLists) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool used;
  };
  // The seat hello is well formed and fails on its command alone; the other rejected cases carry
  // an accepted command with bad framing.
  const Case cases[] = {
      {"call", PackageBytes(PACKAGE_MAGIC, 60, 0xA00D, 60), true},
      {"chat", PackageBytes(PACKAGE_MAGIC, 40, 0xA012, 40), true},
      {"offline", PackageBytes(PACKAGE_MAGIC, 44, 0xA021, 44), true},
      {"39 bytes", PackageBytes(PACKAGE_MAGIC, 39, 0xA00D, 39), false},
      {"short of its length", PackageBytes(PACKAGE_MAGIC, 200, 0xA00D, 180), false},
      {"bad magic", PackageBytes(0x12345678, 40, 0xA00D, 40), false},
      {"seat hello", PackageBytes(PACKAGE_MAGIC, 40, 0xA013, 40), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsConsolePush(c.bytes.data(), static_cast<DWORD>(c.bytes.size())), c.used) << c.name;
}

TEST(SeatPower, FortyEightBytes) {
  const auto restart = BuildSeatPowerPackage(SeatPowerAction::Restart);
  const std::vector<BYTE> bytes(restart.begin(), restart.end());
  // Twelve 32-bit words make the 48 bytes: ten of header, then two of body. The last word is 1 for
  // a restart and 0 for a shutdown.
  const DWORD expected[] = {PACKAGE_MAGIC, 48, 3, 0, 256, 0, 0, 0, 0, 0, 3, 1};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(U32At(bytes, i * 4), expected[i]) << i * 4;
  const auto shutDown = BuildSeatPowerPackage(SeatPowerAction::ShutDown);
  EXPECT_EQ(U32At(std::vector<BYTE>(shutDown.begin(), shutDown.end()), 44), 0u);
}
