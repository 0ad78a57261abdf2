/*
 * Checks the stored connection settings, from the values an empty store yields to the stored form
 * of the password, and the product tables behind them. Tests on the fixture write raw strings into
 * the configuration store, load them through a fresh settings object or a helper, and compare what
 * comes out. Passwords are compared after deciphering, since the store holds them as hex digits of
 * enciphered blocks. The product test needs no store and calls the lookup functions directly.
 */
#include "config_settings.h"
#include "host_facts.h"
#include "products.h"
#include "stored_password.h"

#include <merix/config.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace agentconfig {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so values one test stores are kept apart from
  // the next.
  merix_testing::TempHome m_home;
};

TEST_F(SettingsTest, EmptyStoreGivesTheDefaultProduct) {
  ConfigSettings s;
  s.Load();
  EXPECT_EQ(s.factory, L"3");
  EXPECT_EQ(ProductListName(s.Product()), L"万象2008");
  EXPECT_EQ(s.type, L"1");
  EXPECT_EQ(s.linkmode, L"1");
  EXPECT_EQ(s.ip, L"127.0.0.1");
  EXPECT_EQ(s.port, L"1433");
  EXPECT_EQ(s.user, L"sa");
  EXPECT_EQ(s.name, L"wx2008db");
  EXPECT_EQ(s.serverip, L"127.0.0.1");
  EXPECT_EQ(s.assistport, L"6698");
  EXPECT_EQ(s.accesspath, kAccessPlaceholder);
  // A block is 8 bytes, or 4 UTF-16 units, written as 16 hex digits. The 9 characters of the
  // default password take 18 bytes, filled up to 3 blocks: 48 digits.
  EXPECT_EQ(s.pwd.size(), 48u);
  EXPECT_EQ(ReadStoredPassword(s.pwd), L"woPuRd847");
}

TEST_F(SettingsTest, EmptyValuesTakeTheProductsStandIns) {
  struct Case {
    const wchar_t* factory;
    const wchar_t* type;
    const wchar_t* user;
    const wchar_t* name;
    const wchar_t* password;
  };
  for (const Case& c : {Case{L"13", L"4", L"SYSTEM", L"BAR2008", L"tm61473lab"}, Case{L"1", L"4", L"", L"", L""},
                        Case{L"1", L"2", L"root", L"local", L""}, Case{L"12", L"1", L"sa", L"bardb", L"RWnq5084m"},
                        Case{L"12", L"3", L"sa", L"bardb.mdb", L"RWnq5084m"},
                        Case{L"10", L"3", L"datamaintain", L"2004rec.mdb", L"pxtlwbk6023ruvn"}}) {
    SCOPED_TRACE(c.factory);
    AfxSetConfigString(L"dbbase", L"factory", c.factory);
    AfxSetConfigString(L"dbbase", L"type", c.type);
    // Stored as empty rather than left out: an empty value has to be replaced just as a missing
    // one is.
    for (const wchar_t* key : {L"user", L"name", L"pwd"}) AfxSetConfigString(L"dbbase", key, L"");
    ConfigSettings s;
    s.Load();
    EXPECT_EQ(s.user, c.user);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(ReadStoredPassword(s.pwd), c.password);
  }
}

TEST_F(SettingsTest, SaveWritesAllThirteenKeysAndLoadReadsThemBack) {
  ConfigSettings s;
  // Loading first fills the fields this test does not set, so Save has a value for each key.
  s.Load();
  s.factory = L"11";
  s.system_mdw = L"kept";
  s.port = L"3308";
  ASSERT_TRUE(s.Save());
  ConfigSettings again;
  again.Load();
  EXPECT_EQ(again.factory, L"11");
  EXPECT_EQ(again.system_mdw, L"kept");
  EXPECT_EQ(again.port, L"3308");
  // The fallback "<absent>" comes back for a missing key, so a key saved with an empty value still
  // counts as written. The keys are 11 in "dbbase" and 2 in "config".
  wchar_t value[64];
  for (const wchar_t* key : {L"factory", L"type", L"linkmode", L"ip", L"port", L"user", L"pwd", L"name", L"accesspath",
                             L"system_mdw", L"nameevent"})
    EXPECT_NE(std::wstring(AfxGetConfigString(L"dbbase", key, value, 64, L"<absent>")), L"<absent>") << key;
  for (const wchar_t* key : {L"serverip", L"assistport"})
    EXPECT_NE(std::wstring(AfxGetConfigString(L"config", key, value, 64, L"<absent>")), L"<absent>") << key;
}

TEST_F(SettingsTest, PasswordRoundTripsThroughTheStoredForm) {
  for (const wchar_t* plain : {L"", L"a", L"woPuRd847", L"密码与Pass", L"exactly-forty-characters-long-password!!"}) {
    std::wstring stored;
    ASSERT_TRUE(MakeStoredPassword(plain, &stored)) << plain;
    // Whole blocks only: the 40-character password takes 80 bytes, 10 blocks, 160 digits. The
    // empty one passes too.
    EXPECT_EQ(stored.size() % 16, 0u);
    EXPECT_EQ(stored.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
    EXPECT_EQ(ReadStoredPassword(stored), plain);
  }
  std::wstring tooLong;
  // The refusal is reported by the return value; 40 characters still fit above, 45 do not.
  EXPECT_FALSE(MakeStoredPassword(std::wstring(45, L'x'), &tooLong));
}

TEST_F(SettingsTest, CipherKeyIsASettingWithTheFormerBuiltInValue) {
  EXPECT_EQ(CipherKey(), L"quorplenmavt");
  std::wstring stored;
  ASSERT_TRUE(MakeStoredPassword(L"secret", &stored));
  // The key is read from the store at each use, so a change takes effect at once and passwords
  // stored under the old key no longer read back.
  AfxSetConfigString(L"dbbase", L"pwdkey", L"another-key!");
  EXPECT_NE(ReadStoredPassword(stored), L"secret");
  std::wstring restored;
  ASSERT_TRUE(MakeStoredPassword(L"secret", &restored));
  EXPECT_NE(restored, stored);
  EXPECT_EQ(ReadStoredPassword(restored), L"secret");
}

TEST_F(SettingsTest, BadDigitsKeepTheBytesMadeBefore) {
  std::wstring stored;
  ASSERT_TRUE(MakeStoredPassword(L"abcdefgh", &stored));  // 32 digits: two blocks
  // The first 16 digits are the block of "abcd". The pair "zz" at digits 16 and 17 stops the
  // conversion there, so the second block is lost and the first still deciphers.
  EXPECT_EQ(ReadStoredPassword(stored.substr(0, 16) + L"zz" + stored.substr(18)), L"abcd");
  EXPECT_EQ(ReadStoredPassword(stored.substr(0, 17)), L"abcd");  // odd count: the lone digit is dropped
  unsigned char bytes[4];
  // Returns the number of bytes made, here 2 from 4 digits, and takes digits of either case.
  EXPECT_EQ(HexToBytes("0aFf", bytes, 4), 2);
  EXPECT_EQ(bytes[1], 0xFF);
  // A bad pair gives -1, not the count of the bytes made before it.
  EXPECT_EQ(HexToBytes("0ax1", bytes, 4), -1);
  EXPECT_EQ(bytes[0], 0x0A);
}

TEST_F(SettingsTest, ZeroUnitEndsTheEncipheredBytes) {
  std::wstring stored;
  ASSERT_TRUE(MakeStoredPassword(L"abcdefgh", &stored));
  // Digits 16 to 19 become one zero UTF-16 unit, right after the first block. The enciphered text
  // ends there, at 8 bytes, and the 12 digits left over are ignored.
  EXPECT_EQ(ReadStoredPassword(stored.substr(0, 16) + L"0000" + stored.substr(20)), L"abcd");
}

// The agent listens at the PC's own address: the setting, else the first address off loopback.
TEST_F(SettingsTest, AgentAddressIsTheSettingOrTheFirstOffLoopback) {
  struct Case {
    const wchar_t* localip;
    std::vector<const char*> interfaces;
    const char* chosen;  // null: none
  };
  const Case cases[] = {
      {L"", {"127.0.0.1"}, nullptr},
      {L"", {}, nullptr},
      {L"", {"127.0.0.1", "127.0.1.1", "192.168.1.5", "10.0.0.2"}, "192.168.1.5"},
      {L"10.1.1.1", {"127.0.0.1"}, "10.1.1.1"},
      {L"not an address", {"127.0.0.1", "192.168.1.5"}, "192.168.1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen ? c.chosen : "none");
    AfxSetConfigString(L"config", L"localip", c.localip);
    std::vector<DWORD> interfaces;
    for (const char* address : c.interfaces) interfaces.push_back(inet_addr(address));
    // Both sides are in network byte order, as inet_addr gives it; 0 means no address was found.
    EXPECT_EQ(LocalAgentAddress(interfaces), c.chosen ? inet_addr(c.chosen) : 0u);
  }
}

TEST(ProductsTest, NamesCodesAndTypes) {
  EXPECT_EQ(ProductListNames().front(), L"Pubwin2015");
  EXPECT_EQ(ProductListNames().size(), 14u);
  EXPECT_EQ(ProductNameToCode(L"嘟嘟牛"), 11);
  EXPECT_EQ(ProductNameToCode(L"万象2004SQL版"), 8);
  EXPECT_EQ(ProductNameToCode(L"nothing"), 0);
  // Code 8 has a name that maps to it, yet no list name: the two lookups are not inverses of each
  // other.
  EXPECT_EQ(ProductListName(8), L"");
  EXPECT_EQ(ProductDbTypes(13), std::vector<int>{kDbOracle});
  EXPECT_EQ(ProductDbTypes(0), std::vector<int>{});
  EXPECT_EQ(DbTypeCode(L"MySql"), kDbMySql);
  // An empty type name falls back to Oracle instead of reporting an error.
  EXPECT_EQ(DbTypeCode(L""), kDbOracle);
  EXPECT_EQ(LinkModeCode(L"Windows验证模式"), kLinkWindows);
  const ConnectionValues pubwinMySql = ProductDefaults(1, kDbMySql);
  EXPECT_EQ(pubwinMySql.user, L"root");
  EXPECT_EQ(pubwinMySql.dbName, L"local");
  EXPECT_EQ(pubwinMySql.password, L"");
  EXPECT_EQ(ProductDefaults(6, kDbAccess).accessPath, L"NetHouseSer.mdb");
  EXPECT_EQ(ProductDefaults(9, kDbMsSql).dbName, L"wx2008db");
}

}  // namespace
}  // namespace agentconfig
