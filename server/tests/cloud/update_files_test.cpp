/*
 * Checks how update files are listed and sent, using real files in a temporary program folder. A
 * list request gives names and file values, with the values coming from a cache that decides when
 * a file must be read again. A chunk request names a file and an offset and gets a run of pieces
 * back, which a client joins by asking again from the number of bytes it has. The tests build
 * requests and decode replies field by field, so they also fix the order of the fields. Cache
 * behaviour is judged by differences in the read counter, and the settle and reuse times are
 * chosen so that most tests need not wait.
 */
#include <server/cloud/update_file_values.h>
#include <server/cloud/update_files.h>

#include "package_builder.h"

#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using merix::UpdateSet;

// One decoded piece of a chunk reply. The size is that of the whole file and the offset is the one
// requested, repeated in each piece, so a piece's own place follows only from the lengths of those
// before it.
struct Piece {
  std::wstring name;
  DWORD size, offset;
  std::vector<BYTE> bytes;
};

class UpdateFilesTest : public testing::Test {
 protected:
  void SetUp() override { log = AfxLogOpen(L"tolvanesev"); }
  void TearDown() override { AfxLogClose(&log); }

  std::vector<BYTE> WriteFile(const std::string& relative, size_t size) {
    std::vector<BYTE> bytes(size);
    // The second term shifts the pattern every 251 bytes, so blocks 4096 apart differ: byte 0 is 0
    // and byte 4096 is 16. With i * 7 alone both would be 0, and a piece taken from the wrong
    // place would pass unnoticed.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 251);
    std::filesystem::create_directories((home / relative).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before a test lists or requests it.
    std::ofstream(home / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
    return bytes;
  }

  // The reply to a chunk request; pieces is filled when its status is 0.
  PackageBuilder Chunk(UpdateSet set, const std::wstring& name, DWORD offset, std::vector<Piece>& pieces) {
    PackageBuilder request(3338);
    request->WriteWStr(name.c_str());
    request->WriteU32(offset);
    package in = request.Received();
    PackageBuilder reply(3338);
    merix::WriteUpdateChunk(set, in, *reply);
    package read = reply.Received();
    pieces.clear();
    if (read.IsStatusOk()) {
      // A chunk reply carries no count of pieces. They follow one another up to the end of the
      // package, and an OK reply with no pieces marks the end of the file.
      while (read.Position() < read.Length()) {
        Piece piece;
        piece.name = ReadText(read);
        piece.size = read.ReadU32();
        piece.offset = read.ReadU32();
        piece.bytes.resize(read.ReadU32());
        read.ReadBytes(piece.bytes.data(), static_cast<DWORD>(piece.bytes.size()));
        pieces.push_back(piece);
      }
    }
    return reply;
  }

  std::vector<std::pair<std::wstring, DWORD>> List(UpdateSet set) { return List(set, values); }
  // Decodes a count followed by that many name and value pairs. The position check at the end
  // catches a count that disagrees with the entries written.
  std::vector<std::pair<std::wstring, DWORD>> List(UpdateSet set, merix::UpdateFileValues& from) {
    PackageBuilder reply(3337);
    merix::WriteUpdateList(set, from, *reply);
    package read = reply.Received();
    std::vector<std::pair<std::wstring, DWORD>> entries(read.ReadU32());
    for (auto& entry : entries) {
      entry.first = ReadText(read);
      entry.second = read.ReadU32();
    }
    EXPECT_EQ(read.Position(), read.Length());
    return entries;
  }

  merix_testing::TempHome home;
  HANDLE log = nullptr;
  merix::UpdateFileValues values{0};  // every file counts as settled at once
};

TEST_F(UpdateFilesTest, ListNamesTheSetsFilesThenTheCoreLibrary) {
  EXPECT_TRUE(List(UpdateSet::Monitor).empty());  // no folder: nothing, not even the core file

  // Written out of order to show that the list is sorted. The file in the subfolder and the one of
  // the other set must both stay out of it.
  WriteFile("tolvane_update/monitor/b.dll", 10);
  WriteFile("tolvane_update/monitor/a.exe", 20);
  WriteFile("tolvane_update/monitor/sub/c.dll", 30);
  WriteFile("tolvane_update/assistproxy/agent.exe", 40);
  WriteFile("merix.dll", 50);

  auto entries = List(UpdateSet::Monitor);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, L"a.exe");
  EXPECT_EQ(entries[1].first, L"b.dll");
  EXPECT_EQ(entries[2].first, L"merix.dll");
  EXPECT_EQ(entries[0].second, AfxGetFileValue((home / "tolvane_update/monitor/a.exe").wstring().c_str()));
  EXPECT_NE(entries[2].second, 0u);

  auto assist = List(UpdateSet::Assist);
  ASSERT_EQ(assist.size(), 2u);
  EXPECT_EQ(assist[0].first, L"agent.exe");
}

// Sets a file's modification time to the second and nanosecond given.
void SetModified(const std::filesystem::path& file, time_t seconds, long nanoseconds) {
  // The two entries are access and modification time. The system sets the change time itself to
  // the moment of this call, so that one cannot be chosen here.
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Each case writes the file afresh, lists it once to fill the cache, makes its change and lists
// again. The value must match the file in every case, while the read counter shows whether it came
// from the cache.
TEST_F(UpdateFilesTest, AValueIsReadOnceWhileItsFileStaysAsItWas) {
  const std::filesystem::path file = home / "tolvane_update/monitor/a.exe";
  const time_t second = 1700000000;
  struct Case {
    const char* what;
    void (*change)(const std::filesystem::path& file, time_t second);
    bool readAgain;
  };
  const Case cases[] = {
      {"unchanged", [](const std::filesystem::path&, time_t) {}, false},
      {"same size, same second, other nanoseconds",
       [](const std::filesystem::path& f, time_t s) {
         // Opening with in as well keeps the file from being truncated, so only the first byte
         // changes and the size stays 5000. The nanoseconds, 2 instead of 1, are then the
         // difference in the modification time.
         std::ofstream(f, std::ios::binary | std::ios::in) << 'Z';
         SetModified(f, s, 2);
       },
       true},
      {"replaced by another file of the same size and times",
       [](const std::filesystem::path& f, time_t s) {
         std::filesystem::path other = f;
         other += ".new";
         std::ofstream(other, std::ios::binary) << std::string(std::filesystem::file_size(f), 'Y');
         // Size and modification time equal those of the file replaced, so the cache has to notice
         // the change by something else, such as the file's identity or change time.
         SetModified(other, s, 1);
         std::filesystem::rename(other, f);
       },
       true},
      {"grown", [](const std::filesystem::path& f, time_t) { std::ofstream(f, std::ios::app) << "more"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("tolvane_update/monitor/a.exe", 5000);
    SetModified(file, second, 1);
    List(UpdateSet::Monitor);
    const std::uint64_t before = values.Reads();
    c.change(file, second);
    auto entries = List(UpdateSet::Monitor);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, AfxGetFileValue(file.wstring().c_str()));
    EXPECT_EQ(values.Reads() - before, c.readAgain ? 1u : 0u);
    // A third list with no further change must add no read, which shows that the new value was
    // stored under the file's new state.
    List(UpdateSet::Monitor);
    EXPECT_EQ(values.Reads() - before, c.readAgain ? 1u : 0u);
  }
}

TEST_F(UpdateFilesTest, OnlyTheFilesListedAreKept) {
  WriteFile("tolvane_update/monitor/a.exe", 10);
  WriteFile("tolvane_update/monitor/b.dll", 10);
  WriteFile("tolvane_update/assistproxy/agent.exe", 10);
  WriteFile("merix.dll", 10);
  List(UpdateSet::Monitor);
  List(UpdateSet::Assist);
  // Four are a.exe, b.dll, agent.exe and merix.dll. Both sets list the core library, yet it takes
  // one entry.
  EXPECT_EQ(values.Kept(), 4u);  // the core library's file once
  std::filesystem::remove(home / "tolvane_update/monitor/b.dll");
  EXPECT_EQ(List(UpdateSet::Monitor).size(), 2u);
  EXPECT_EQ(values.Kept(), 3u);

  // Names beyond what a reply holds are neither listed nor read.
  for (int i = 0; i < 200; ++i)
    WriteFile("tolvane_update/monitor/" + std::to_string(1000 + i) + std::string(251, 'n'), 1);
  // The 200 names have 4 digits and 251 letters each, 255 characters in all, and a reply holds 125
  // of them. The equal count of reads below shows that the list stops before it reads a file it
  // cannot name.
  const std::uint64_t before = values.Reads();
  const auto listed = List(UpdateSet::Monitor);
  EXPECT_EQ(listed.size(), 125u);
  EXPECT_EQ(values.Reads() - before, 125u);
  EXPECT_EQ(listed.back().first.size(), 255u);  // a.exe, sorted after them, and the core library's file left out
  EXPECT_EQ(values.Kept(), 125u + 2);           // with the other set's two
  std::filesystem::remove_all(home / "tolvane_update/monitor");
  EXPECT_TRUE(List(UpdateSet::Monitor).empty());
  // What remains is agent.exe and merix.dll. The core library's entry outlives the monitor set
  // because the other set still lists it.
  EXPECT_EQ(values.Kept(), 2u);
}

// A value taken from a file that has not settled may be reused only for a limited time. With an
// hour of reuse three lists cost one read; with none each list reads again, so three.
TEST_F(UpdateFilesTest, AFileStillChangingIsReadAgainOnceTheReuseIsOver) {
  WriteFile("tolvane_update/monitor/a.exe", 10);
  struct Case {
    const char* what;
    std::int64_t reuse;
    std::uint64_t reads;
  };
  for (const Case& c : {Case{"reused for the while", 3'600'000'000'000, 1}, Case{"no reuse", 0, 3}}) {
    SCOPED_TRACE(c.what);
    merix::UpdateFileValues unsettled(3'600'000'000'000, c.reuse);  // the file does not settle within the test
    for (int i = 0; i < 3; ++i) {
      PackageBuilder reply(3337);
      merix::WriteUpdateList(UpdateSet::Monitor, unsettled, *reply);
    }
    EXPECT_EQ(unsettled.Reads(), c.reads);
  }
}

TEST_F(UpdateFilesTest, AModificationTimeAheadOfTheClockLeavesAFileSettled) {
  WriteFile("tolvane_update/monitor/a.exe", 10);
  SetModified(home / "tolvane_update/monitor/a.exe", 4102444800, 0);  // in 2100: a copy may keep such times
  // Settled at once by its change time; were it unsettled, every list would read it again.
  merix::UpdateFileValues settledAtOnce(0, 0);
  // Settle and reuse times are both 0, so a single read for three lists is possible only if the
  // file counts as settled.
  for (int i = 0; i < 3; ++i) List(UpdateSet::Monitor, settledAtOnce);
  EXPECT_EQ(settledAtOnce.Reads(), 1u);
}

TEST_F(UpdateFilesTest, ALargeFileIsReadAsideAndListedOnceItsValueIsKnown) {
  WriteFile("tolvane_update/monitor/large.bin", 64 * 1024);
  WriteFile("tolvane_update/monitor/small.exe", 100);
  // The third argument is the size limit, here 1024 bytes: the file of 65536 bytes is read in the
  // background and the one of 100 within the list itself.
  merix::UpdateFileValues aside(0, merix::UpdateFileValues::kUnsettledReuseNanoseconds, 1024);

  // The list that meets it does not wait for its value.
  auto entries = List(UpdateSet::Monitor, aside);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, L"small.exe");

  // Each look waits 10 ms, so the background read has about ten seconds before the test gives up.
  // A list leaves the file out until its value is known.
  for (int look = 0; look < 1000 && entries.size() < 2; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    entries = List(UpdateSet::Monitor, aside);
  }
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, L"large.bin");
  EXPECT_EQ(entries[0].second, AfxGetFileValue((home / "tolvane_update/monitor/large.bin").wstring().c_str()));
  EXPECT_EQ(aside.Reads(), 2u);  // once each, however many lists came meanwhile
}

TEST_F(UpdateFilesTest, ALargeFileGrowingWhileListsComeIsReadOnceItHasSettled) {
  const std::filesystem::path file = home / "tolvane_update/monitor/large.bin";
  std::filesystem::create_directories(file.parent_path());
  struct Case {
    const char* what;
    std::int64_t settle;
    bool settles;
  };
  const Case cases[] = {
      {"settles a second after its last step", 1'000'000'000, true},
      {"does not settle within the test", 3'600'000'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The steps below append, so the file left by the case before has to go first.
    std::filesystem::remove(file);
    merix::UpdateFileValues growing(c.settle, merix::UpdateFileValues::kUnsettledReuseNanoseconds, 1024);
    // Every step adds 4096 bytes and lists at once, which keeps the file changing while its reader
    // waits. In the first case it then has a second without changes in which to settle.
    for (int step = 0; step < 20; ++step) {
      std::ofstream(file, std::ios::binary | std::ios::app) << std::string(4096, static_cast<char>('a' + step));
      List(UpdateSet::Monitor, growing);
    }
    auto entries = List(UpdateSet::Monitor, growing);
    if (!c.settles) {
      EXPECT_TRUE(entries.empty());
      EXPECT_EQ(growing.Reads(), 0u);
      continue;  // its reader, waiting for the file to settle, stops as the values go
    }
    for (int look = 0; look < 3000 && entries.empty(); ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      entries = List(UpdateSet::Monitor, growing);
    }
    ASSERT_EQ(entries.size(), 1u);
    // Compared with the finished file of 81920 bytes, so a value taken halfway through the growth
    // would fail here.
    EXPECT_EQ(entries[0].second, AfxGetFileValue(file.wstring().c_str()));
    EXPECT_LE(growing.Reads(), 2u);  // once, or twice if a stall in the growth let it settle meanwhile
  }
}

TEST_F(UpdateFilesTest, ChunksComeInPiecesFromTheOffset) {
  struct Case {
    size_t size;
    DWORD offset;
    std::vector<DWORD> pieces;
  };
  // A reply holds at most 15 pieces of 4096 bytes, 61440 in all. From offset 61440 a file of 70000
  // has 8560 bytes left, which make 4096, 4096 and 368. An offset equal to the size is valid and
  // gives no pieces.
  const Case cases[] = {
      {10000, 0, {4096, 4096, 1808}},
      {70000, 61440, {4096, 4096, 368}},
      {70000, 0, std::vector<DWORD>(15, 4096)},
      {10000, 10000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " at " << c.offset);
    auto bytes = WriteFile("tolvane_update/monitor/f.bin", c.size);
    std::vector<Piece> pieces;
    PackageBuilder reply = Chunk(UpdateSet::Monitor, L"f.bin", c.offset, pieces);
    ASSERT_TRUE(reply->IsStatusOk());
    ASSERT_EQ(pieces.size(), c.pieces.size());
    DWORD at = c.offset;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].name, L"f.bin");
      EXPECT_EQ(pieces[i].size, c.size);
      EXPECT_EQ(pieces[i].offset, c.offset);
      ASSERT_EQ(pieces[i].bytes.size(), c.pieces[i]);
      // The pieces all carry the request's offset, so the place in the file is counted here by
      // adding up the lengths.
      EXPECT_TRUE(std::equal(pieces[i].bytes.begin(), pieces[i].bytes.end(), bytes.begin() + at));
      at += c.pieces[i];
    }
  }
}

TEST_F(UpdateFilesTest, AWholeFileArrivesByteForByte) {
  auto bytes = WriteFile("tolvane_update/assistproxy/big.exe", 200000);
  std::vector<BYTE> received;
  std::vector<Piece> pieces;
  // Three requests bring 61440 bytes each and the fourth the last 15680. A fifth, at offset
  // 200000, gets an OK reply without pieces, and that ends the loop.
  do {
    ASSERT_TRUE(Chunk(UpdateSet::Assist, L"big.exe", static_cast<DWORD>(received.size()), pieces)->IsStatusOk());
    for (const Piece& piece : pieces) received.insert(received.end(), piece.bytes.begin(), piece.bytes.end());
  } while (!pieces.empty());
  EXPECT_EQ(received, bytes);
}

TEST_F(UpdateFilesTest, CoreLibraryComesFromTheProgramFolderWhateverTheCase) {
  auto bytes = WriteFile("merix.dll", 100);
  std::vector<Piece> pieces;
  // The file on disk has a lower-case name and the assist folder does not exist, so the name must
  // be matched without regard to case and served from the program folder.
  ASSERT_TRUE(Chunk(UpdateSet::Assist, L"MERIX.DLL", 0, pieces)->IsStatusOk());
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].bytes, bytes);
}

TEST_F(UpdateFilesTest, RefusedRequestsGetTheSendError) {
  WriteFile("tolvane_update/monitor/f.bin", 100);
  WriteFile("secret.txt", 100);
  // This file and secret.txt really exist, so the requests for them are refused for the form of
  // their names and not because nothing is found.
  WriteFile("tolvane_update/monitor/sub/g.bin", 100);
  struct Case {
    const wchar_t* name;
    DWORD offset;
  };
  // An offset of 101 lies one past the end of the 100-byte file and is refused, unlike an offset
  // equal to the size. Both kinds of slash, a drive prefix, an empty name and a folder's name are
  // refused as well.
  const Case cases[] = {
      {L"missing.bin", 0},
      {L"f.bin", 101},
      {L"../../secret.txt", 0},
      {L"..\\..\\secret.txt", 0},
      {L"sub/g.bin", 0},
      {L"sub\\g.bin", 0},
      {L"/etc/hostname", 0},
      {L"C:secret.txt", 0},
      {L"..", 0},
      {L"", 0},
      {L"sub", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name " << std::string(c.name, c.name + wcslen(c.name)));
    std::vector<Piece> pieces;
    PackageBuilder reply = Chunk(UpdateSet::Monitor, c.name, c.offset, pieces);
    package read = reply.Received();
    EXPECT_EQ(read.Status(), 1u);
    EXPECT_EQ(ReadText(read), L"send file err.");
  }
}

TEST_F(UpdateFilesTest, NameTooLongForAFullReplyIsRefusedButFitsAShortOne) {
  std::wstring name(130, L'n');
  WriteFile("tolvane_update/monitor/" + std::string(130, 'n'), 70000);
  std::vector<Piece> pieces;
  // The name is repeated in each piece. Fifteen pieces with 130 characters apiece no longer fit a
  // reply, while the three left from offset 61440 do.
  EXPECT_EQ(Chunk(UpdateSet::Monitor, name, 0, pieces)->Status(), 1u);
  EXPECT_TRUE(Chunk(UpdateSet::Monitor, name, 61440, pieces)->IsStatusOk());
  EXPECT_EQ(pieces.size(), 3u);
}

TEST_F(UpdateFilesTest, ATruncatedRequestThrowsTheReadersError) {
  PackageBuilder request(3338);
  request->WriteWStr(L"f.bin");  // no offset
  package in = request.Received();
  PackageBuilder reply(3338);
  // The error passes through to the caller; it is not turned into a reply with status 1.
  EXPECT_THROW(merix::WriteUpdateChunk(UpdateSet::Monitor, in, *reply), std::out_of_range);
}

}  // namespace
