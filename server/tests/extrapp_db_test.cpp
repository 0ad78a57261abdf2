/*
 * Exercises the SQLite layer: opening the two databases, running statements in transactions,
 * writing result sets into packages and setting damaged files aside. Each fixture test works in
 * its own temporary folder, with the log open so that failures can be checked by their text.
 * Results are read back from the reply package, through a query or over a second connection. The
 * last two tests cover the exception and query wrappers on their own and need no folder.
 */
#include <server/db/extrapp_db.h>

#include <net/testing/log_file.h>

#include <merix/log.h>
#include <net/package.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

class ExtrappDbTest : public testing::Test {
 protected:
  void SetUp() override { log = AfxLogOpen(L"tolvanesev"); }
  void TearDown() override { AfxLogClose(&log); }

  // The reply package writes into this buffer, so a test must call Init with it before passing the
  // reply to a statement.
  std::vector<BYTE> buffer = std::vector<BYTE>(PACKAGE_BUFFER_SIZE);
  package reply;
  merix_testing::TempHome home;
  HANDLE log = nullptr;
};

std::vector<BYTE> bodyOf(const package& pkg) {
  return std::vector<BYTE>(pkg.Data() + PACKAGE_HEADER_SIZE, pkg.Data() + pkg.Length());
}

TEST_F(ExtrappDbTest, CreatesBothDatabasesWithTheirTables) {
  merix::ExtrappDb voice, cloud;
  ASSERT_TRUE(voice.OpenVoiceDb());
  ASSERT_TRUE(cloud.OpenCloudDb());
  EXPECT_TRUE(std::filesystem::exists(home / "config/voice.db"));
  EXPECT_TRUE(std::filesystem::exists(home / "config/tolvane.db"));

  CppSQLite3DB check;
  check.open((home / "config/voice.db").c_str());
  for (const char* table : {"tTimeCast", "tcast", "TTEXTVOICE", "tSysSet"})
    EXPECT_TRUE(check.tableExists(table)) << table;
  // The white list belongs to the cloud database alone, so its absence here shows that each open
  // call makes only its own tables.
  EXPECT_FALSE(check.tableExists("tWhiteUser"));
  check.open((home / "config/tolvane.db").c_str());
  EXPECT_TRUE(check.tableExists("tEvasionHistoryinfo"));
  EXPECT_TRUE(check.tableExists("tWhiteUser"));
}

TEST_F(ExtrappDbTest, ReopeningKeepsRows) {
  {
    // This first connection closes at the end of the block, so the open that follows meets an
    // existing file and must keep its rows.
    merix::ExtrappDb db;
    ASSERT_TRUE(db.OpenCloudDb());
    EXPECT_EQ(db.ExecInTransaction({{"INSERT INTO main.tWhiteUser VALUES(?,0,'',1);", {std::string("PC-01")}}}), 1);
  }
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenCloudDb());
  reply.Init(buffer.data(), 1, 0);
  ASSERT_TRUE(db.execSql({"SELECT computername FROM main.tWhiteUser;"}, &reply));
  package read(reply.Data(), reply.Length());
  EXPECT_EQ(read.ReadU32(), 1u);
}

TEST_F(ExtrappDbTest, EmptyResultSetIsRowsAndColumnsOnly) {
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  reply.Init(buffer.data(), 1, 0);
  ASSERT_TRUE(db.execSql({"SELECT id, voiceid, time FROM main.tTimeCast;"}, &reply));
  // Rows come first, then columns, each as four bytes with the lowest first: 0 rows and 3 columns.
  EXPECT_EQ(bodyOf(reply), (std::vector<BYTE>{0, 0, 0, 0, 3, 0, 0, 0}));
}

TEST_F(ExtrappDbTest, ResultSetCellsFollowEachCellsType) {
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  reply.Init(buffer.data(), 1, 0);
  // An integer travels as 32 bits, a real as a 64-bit float and a text as a wide string. NULL has
  // no mark of its own and arrives as an empty string.
  ASSERT_TRUE(db.execSql({"SELECT 7, 2.5, ?, NULL;", {std::string("呼叫")}}, &reply));
  package read(reply.Data(), reply.Length());
  EXPECT_EQ(read.ReadU32(), 1u);
  EXPECT_EQ(read.ReadU32(), 4u);
  EXPECT_EQ(read.ReadU32(), 7u);
  EXPECT_EQ(read.ReadF64(), 2.5);
  wchar_t text[256];
  // The length counts wide characters, 2 here, and not the 6 bytes of the UTF-8 text that was
  // bound.
  EXPECT_EQ(read.ReadWStr255(text), 2u);
  EXPECT_STREQ(text, L"呼叫");
  EXPECT_EQ(read.ReadWStr255(text), 0u);
  EXPECT_EQ(read.Position(), reply.Length());
}

TEST_F(ExtrappDbTest, FailedStatementRollsBackTheWholeTransaction) {
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  EXPECT_EQ(
      db.ExecInTransaction({{"INSERT INTO main.tTextVoice VALUES(1,'a','b',0);"}, {"INSERT INTO nowhere VALUES(1);"}}),
      0);
  reply.Init(buffer.data(), 1, 0);
  ASSERT_TRUE(db.execSql({"SELECT id FROM main.tTextVoice;"}, &reply));
  // The result set's row count: 0 means that the first insert is gone too.
  EXPECT_EQ(package(reply.Data(), reply.Length()).ReadU32(), 0u);
  EXPECT_NE(ReadLogFile(home, "tolvanesev").find("回滚事务成功"), std::string::npos);
}

TEST_F(ExtrappDbTest, FailedCommitIsAFailure) {
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  // Keeps the wait for the lock short, since the commit below is bound to fail while the reader is
  // active.
  db.SetBusyTimeout(50);
  // Another connection in the middle of a read keeps the commit from getting its lock.
  CppSQLite3DB reader;
  reader.open((home / "config/voice.db").c_str());
  reader.execDML("INSERT INTO main.tTextVoice VALUES(9,'a','b',0);");
  // In SQLite a plain BEGIN takes no lock yet. The read that follows takes it, and the open
  // transaction holds it until COMMIT.
  reader.execDML("BEGIN;");
  CppSQLite3Query pending = reader.execQuery({"SELECT id FROM main.tTextVoice;"});

  EXPECT_EQ(db.ExecInTransaction({{"DELETE FROM main.tTextVoice WHERE id=9;"}}), 0);
  pending.finalize();
  reader.execDML("COMMIT;");
  // The row is still there, so the failed commit was undone. The same delete then succeeds, which
  // shows that the connection was not left inside a transaction.
  EXPECT_EQ(reader.execScalar({"SELECT COUNT(*) FROM main.tTextVoice;"}), 1);
  EXPECT_EQ(db.ExecInTransaction({{"DELETE FROM main.tTextVoice WHERE id=9;"}}), 1);
}

TEST_F(ExtrappDbTest, TextsTravelAsBoundValuesNotAsStatementText) {
  merix::ExtrappDb db;
  ASSERT_TRUE(db.OpenVoiceDb());
  // Placed directly into the statement, the quote would end the literal and the rest would run as
  // SQL. As a bound value it comes back unchanged.
  const std::string hostile = "x'); DELETE FROM main.tCast; --";
  EXPECT_EQ(db.ExecInTransaction({{"INSERT INTO main.tTextVoice VALUES(1,?,?,0);", {hostile, std::string(3000, 'y')}}}),
            1);
  CppSQLite3Query query;
  ASSERT_TRUE(db.execSqlEx({"SELECT strVoiceText, length(strVoiceFilePath) FROM main.tTextVoice;"}, query));
  EXPECT_STREQ(query.fieldValue(0), hostile.c_str());
  EXPECT_EQ(query.getIntField(1), 3000);
}

TEST_F(ExtrappDbTest, StatementOnClosedDatabaseIsLoggedAndFails) {
  // Never opened, so both ways of running a statement must report failure by their result and let
  // no exception out.
  merix::ExtrappDb db;
  CppSQLite3Query query;
  EXPECT_FALSE(db.execSqlEx({"SELECT 1;"}, query));
  EXPECT_EQ(db.ExecInTransaction({{"SELECT 1;"}}), 0);
  EXPECT_NE(ReadLogFile(home, "tolvanesev").find("execSqlEx db error:CPPSQLITE_ERROR[1000]: Database not open"),
            std::string::npos);
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytesAt(const std::filesystem::path& file, std::streamoff offset, const std::string& bytes) {
  // Opening for reading and writing keeps the existing bytes but fails if there is no file. The
  // second open then creates one, so the same helper can patch a database or start a junk file.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) out.open(file, std::ios::binary | std::ios::out);
  out.seekp(offset);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Junk where SQLite's header should be.
void WriteJunk(const std::filesystem::path& file) { WriteBytesAt(file, 0, std::string(3000, 'x')); }

// A sound database whose second page is overwritten.
void WriteDamagedPage(const std::filesystem::path& file) {
  {
    // Closed at the end of the block, so SQLite has written everything before the bytes are
    // changed from outside.
    CppSQLite3DB db;
    db.open(file.c_str());
    // 200 rows of 200 characters make about 40000 bytes, so the table spreads over many pages.
    db.execDML(
        "CREATE TABLE t(a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
        "INSERT INTO t SELECT hex(randomblob(100)) FROM n;");
  }
  // With pages of 4096 bytes this is where page 2 begins. The header on page 1 stays intact, so
  // the damage shows only when the pages themselves are examined.
  WriteBytesAt(file, 4096, std::string(600, '\x7f'));  // no page type
}

// One way of damaging one database: which file, how the service opens it, what is done to it and
// which words the log must contain.
struct DamagedCase {
  const char* file;
  std::function<bool(merix::ExtrappDb&)> open;
  const char* table;  // one of the tables a fresh file gets
  std::function<void(const std::filesystem::path&)> damage;
  const char* said;  // what the log says is wrong
};

// A file SQLite cannot read is kept beside under a new name, once; the service gets a fresh one.
TEST_F(ExtrappDbTest, ADamagedFileIsSetAsideAndAFreshOneMade) {
  const auto voice = [](merix::ExtrappDb& db) { return db.OpenVoiceDb(); };
  const auto cloud = [](merix::ExtrappDb& db) { return db.OpenCloudDb(); };
  const DamagedCase cases[] = {
      {"voice.db", voice, "tSysSet", WriteJunk, "(file is not a database)"},
      {"tolvane.db", cloud, "tWhiteUser", WriteJunk, "(file is not a database)"},
      {"voice.db", voice, "tCast", WriteDamagedPage, "Page 2"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.said);
    const std::filesystem::path config = home / "config";
    // Two cases use voice.db, so the folder is emptied each time; otherwise a file set aside
    // earlier would be counted again.
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    const std::filesystem::path file = config / c.file;
    c.damage(file);
    const std::string damaged = FileBytes(file);
    // The log runs on through the cases, so only the text added after this point is examined.
    const std::string logBefore = ReadLogFile(home, "tolvanesev");
    {
      merix::ExtrappDb db;
      ASSERT_TRUE(c.open(db));
      // A CREATE TABLE changes no rows and gives 0, the same result as a failure. The proof that
      // it worked is the table "kept" found below.
      EXPECT_EQ(db.ExecInTransaction({{"CREATE TABLE kept(x);"}}), 0);  // usable
    }
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(config))
      if (entry.path().filename().string().starts_with(std::string(c.file) + ".damaged-")) aside.push_back(entry);
    ASSERT_EQ(aside.size(), 1u);
    // The file set aside must be the damaged one byte for byte, renamed and not repaired.
    EXPECT_EQ(FileBytes(aside[0]), damaged);
    CppSQLite3DB check;
    check.open(file.c_str());
    EXPECT_TRUE(check.tableExists(c.table));
    EXPECT_TRUE(check.tableExists("kept"));

    const std::string said = ReadLogFile(home, "tolvanesev").substr(logBefore.size());
    EXPECT_EQ(Occurrences(said, "db error:"), 1) << said;
    EXPECT_NE(said.find(file.string() + " is damaged"), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("kept as " + aside[0].filename().string()), std::string::npos) << said;

    merix::ExtrappDb again;  // the fresh file is sound: nothing more is moved or said
    ASSERT_TRUE(c.open(again));
    // The log has the same length as after the first open, so opening the fresh file wrote
    // nothing.
    EXPECT_EQ(ReadLogFile(home, "tolvanesev").size(), logBefore.size() + said.size());
  }
}

// A file that cannot be opened for another reason stays where it is, and the log names it.
TEST_F(ExtrappDbTest, AFileThatCannotBeOpenedIsLeftAlone) {
  std::filesystem::create_directories(home / "config/voice.db");  // a folder in the file's place
  merix::ExtrappDb db;
  EXPECT_FALSE(db.OpenVoiceDb());
  EXPECT_TRUE(std::filesystem::is_directory(home / "config/voice.db"));
  const std::string said = ReadLogFile(home, "tolvanesev");
  EXPECT_NE(said.find("db error:SQLITE_CANTOPEN[14]"), std::string::npos) << said;
  EXPECT_NE(said.find((home / "config/voice.db").string()), std::string::npos) << said;
  // Failing to open is not taken as damage: the log gives SQLite's code and the path, and nothing
  // is set aside.
  EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
}

struct ExceptionCase {
  int code;
  const char* detail;
  const char* message;
};

// The message is the code's name, the code in brackets and the detail. An empty detail still
// leaves the colon and space, and a code without a name in the table, such as 26, reads
// UNKNOWN_ERROR.
TEST(CppSQLite3Exception, MessageNamesTheCode) {
  const ExceptionCase cases[] = {
      {1, "near \"x\": syntax error", "SQLITE_ERROR[1]: near \"x\": syntax error"},
      {25, "", "SQLITE_RANGE[25]: "},
      {26, "odd", "UNKNOWN_ERROR[26]: odd"},
      {101, "d", "SQLITE_DONE[101]: d"},
      {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
  };
  for (const ExceptionCase& c : cases) {
    const CppSQLite3Exception original(c.code, c.detail);
    // Exceptions can be copied when thrown or caught by value, so the copy must carry the message
    // and code as well.
    const CppSQLite3Exception copy(original);
    EXPECT_STREQ(copy.errorMessage(), c.message);
    EXPECT_EQ(copy.errorCode(), c.code);
  }
}

TEST(CppSQLite3Query, GuardsStatementAndFieldIndex) {
  CppSQLite3DB db;
  db.open(":memory:");
  CppSQLite3Query query = db.execQuery({"SELECT 1, 2;"});
  // Two columns have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(query.fieldValue(2), CppSQLite3Exception);
  CppSQLite3Query moved;
  // The statement goes over to the new object, which can still read its row. The old one is left
  // without a statement, and using it must throw.
  moved = std::move(query);
  EXPECT_EQ(moved.getIntField(1), 2);
  try {
    query.eof();
    FAIL();
  } catch (const CppSQLite3Exception& e) {
    EXPECT_STREQ(e.errorMessage(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  }
  // A scalar needs a row to read from, so an empty result is an error and not 0.
  EXPECT_THROW(db.execScalar({"SELECT 1 WHERE 0;"}), CppSQLite3Exception);
  // A SqlStatement holds a single statement, so a second one in its text is refused. The plain
  // string form, used above to fill the damaged database, accepts several.
  EXPECT_THROW(db.execDML(SqlStatement{"SELECT 1; SELECT 2;"}), CppSQLite3Exception);
}

}  // namespace
