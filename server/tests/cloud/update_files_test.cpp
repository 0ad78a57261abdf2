#include <server/cloud/update_files.h>

#include "package_builder.h"

#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using merix::UpdateSet;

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
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 251);
    std::filesystem::create_directories((home / relative).parent_path());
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

  std::vector<std::pair<std::wstring, DWORD>> List(UpdateSet set) {
    PackageBuilder reply(3337);
    merix::WriteUpdateList(set, *reply);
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
};

TEST_F(UpdateFilesTest, ListNamesTheSetsFilesThenTheCoreLibrary) {
  EXPECT_TRUE(List(UpdateSet::Monitor).empty());  // no folder: nothing, not even the core file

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

TEST_F(UpdateFilesTest, ChunksComeInPiecesFromTheOffset) {
  struct Case {
    size_t size;
    DWORD offset;
    std::vector<DWORD> pieces;
  };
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
      EXPECT_TRUE(std::equal(pieces[i].bytes.begin(), pieces[i].bytes.end(), bytes.begin() + at));
      at += c.pieces[i];
    }
  }
}

TEST_F(UpdateFilesTest, AWholeFileArrivesByteForByte) {
  auto bytes = WriteFile("tolvane_update/assistproxy/big.exe", 200000);
  std::vector<BYTE> received;
  std::vector<Piece> pieces;
  do {
    ASSERT_TRUE(Chunk(UpdateSet::Assist, L"big.exe", static_cast<DWORD>(received.size()), pieces)->IsStatusOk());
    for (const Piece& piece : pieces) received.insert(received.end(), piece.bytes.begin(), piece.bytes.end());
  } while (!pieces.empty());
  EXPECT_EQ(received, bytes);
}

TEST_F(UpdateFilesTest, CoreLibraryComesFromTheProgramFolderWhateverTheCase) {
  auto bytes = WriteFile("merix.dll", 100);
  std::vector<Piece> pieces;
  ASSERT_TRUE(Chunk(UpdateSet::Assist, L"MERIX.DLL", 0, pieces)->IsStatusOk());
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].bytes, bytes);
}

TEST_F(UpdateFilesTest, RefusedRequestsGetTheSendError) {
  WriteFile("tolvane_update/monitor/f.bin", 100);
  WriteFile("secret.txt", 100);
  WriteFile("tolvane_update/monitor/sub/g.bin", 100);
  struct Case {
    const wchar_t* name;
    DWORD offset;
  };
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
  EXPECT_EQ(Chunk(UpdateSet::Monitor, name, 0, pieces)->Status(), 1u);
  EXPECT_TRUE(Chunk(UpdateSet::Monitor, name, 61440, pieces)->IsStatusOk());
  EXPECT_EQ(pieces.size(), 3u);
}

TEST_F(UpdateFilesTest, ATruncatedRequestThrowsTheReadersError) {
  PackageBuilder request(3338);
  request->WriteWStr(L"f.bin");  // no offset
  package in = request.Received();
  PackageBuilder reply(3338);
  EXPECT_THROW(merix::WriteUpdateChunk(UpdateSet::Monitor, in, *reply), std::out_of_range);
}

}  // namespace
