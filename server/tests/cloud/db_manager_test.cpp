#include <server/dbmanager/db_manager.h>

#include <net/testing/log_file.h>
#include "watch_stack.h"
#include "fakes/fake_db_module.h"

#include <merix/config.h>
#include <net/package.h>
#include <net/result_set.h>
#include <win/clock.h>
#include <win/sync.h>
#include <win/thread.h>

namespace {

class DbManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    log = AfxLogOpen(L"tolvanesev");
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    cafe.AddSeat(L"PC-01", 0x0B01A8C0, L"00-00-00-00-00-01");
  }
  void TearDown() override {
    ClockSetOffset(0);
    SetEvent(stop);
    manager.reset();
    CloseHandle(stop);
    module.Stop();
    AfxLogClose(&log);
  }

  merix::DbManager& Manager() {
    if (!manager) manager = std::make_unique<merix::DbManager>(module.Port());
    return *manager;
  }

  // Moves the clock a reconnect cycle on and waits (real time, bounded) until the log holds
  // the text so often.
  bool NextCycleLogs(const std::string& text, int times) {
    ClockAdvance(merix::DbManager::kCycle);
    for (int i = 0; i < 200; ++i) {
      if (Occurrences(ReadLogFile(home, "tolvanesev"), text) >= times) return true;
      Sleep(25);
    }
    return false;
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  HANDLE stop = nullptr;
  CafeDatabase cafe{(home / "cafe.db").string()};
  FakeDbModule module{cafe, "127.0.0.1", 0};
  std::unique_ptr<merix::DbManager> manager;
};

TEST_F(DbManagerTest, StatementsReturnTheModulesResultOrItsError) {
  ASSERT_TRUE(module.Start());
  ASSERT_TRUE(Manager().Init(stop));

  std::vector<BYTE> reply;
  ASSERT_TRUE(Manager().ExecuteSQL(L"SELECT MACHINE,ip,mac,admin FROM main.tPcBaseInfo", &reply, nullptr));
  package read(reply.data(), static_cast<DWORD>(reply.size()));
  ResultSetShape shape = ReadResultSetShape(read);
  EXPECT_EQ(shape.rows, 1u);
  EXPECT_EQ(shape.cols, 4u);

  std::wstring error;
  EXPECT_FALSE(Manager().ExecuteSQL(L"SELECT value FROM main.tMissing", &reply, &error));
  EXPECT_NE(error.find(L"no such table"), std::wstring::npos) << std::string(error.begin(), error.end());
  EXPECT_TRUE(Manager().Heartbeat());
}

TEST_F(DbManagerTest, AnOutageIsLoggedOnceAndTheLinkComesBack) {
  ASSERT_TRUE(module.Start());  // takes a port and stops listening: the module is down at start
  module.Stop();
  ASSERT_TRUE(Manager().Init(stop));
  DWORD before = GetTickCount();
  EXPECT_FALSE(Manager().ExecuteSQL(L"SELECT 1", nullptr, nullptr));
  EXPECT_LT(GetTickCount() - before, 1000u);  // no waiting for a connection

  const std::string port = std::to_string(module.Port());
  const std::string failed = "connect database fail.(ip:127.0.0.1 port:" + port + ")\n";
  ASSERT_TRUE(NextCycleLogs(failed, 1));
  ASSERT_TRUE(module.Start());
  ASSERT_TRUE(NextCycleLogs("connect database sucessful.", 1));
  EXPECT_TRUE(Manager().ExecuteSQL(L"SELECT 1", nullptr, nullptr));

  std::string text = ReadLogFile(home, "tolvanesev");
  EXPECT_EQ(Occurrences(text, "initialize database module ..."), 1);
  EXPECT_EQ(Occurrences(text, "connect database fail.(ip:127.0.0.1 port:" + port + "),err=10060"), 1);
  EXPECT_EQ(Occurrences(text, failed), 1);
  EXPECT_EQ(Occurrences(text, "connect database sucessful."), 1);
}

TEST_F(DbManagerTest, StopEndsTheThreadAndClosesTheLink) {
  ASSERT_TRUE(module.Start());
  ASSERT_TRUE(Manager().Init(stop));
  SetEvent(stop);
  Manager().Uninit();
  EXPECT_FALSE(Manager().ExecuteSQL(L"SELECT 1", nullptr, nullptr));
  EXPECT_EQ(Occurrences(ReadLogFile(home, "tolvanesev"), "uninitialize database module."), 1);
}

}  // namespace
