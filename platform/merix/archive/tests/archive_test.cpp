/*
 * Checks the archive functions against real packages, which MakePackage builds with libzip in a
 * temporary file and reads back as bytes. Opened ties such bytes to an open handle for the length
 * of a test.
 */
#include <gtest/gtest.h>

#include <merix/archive.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Items = std::map<std::string, std::string>;

// Zips the items into a temporary file and returns the package's bytes.
std::vector<char> MakePackage(const std::map<std::string, std::string>& items) {
  // The process id keeps test programs running at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() / ("archive_test_" + std::to_string(::getpid()) + ".zip");
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, body] : items) {
    // The 0 means libzip only borrows the body and reads it when the archive is closed, so the
    // items must live until zip_close.
    zip_source_t* src = zip_source_buffer(zip, body.data(), body.size(), 0);
    zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  }
  zip_close(zip);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// The archive reads from the bytes while it is open. They are declared before the handle, so they
// are ready when it is opened, and the destructor closes it before they are freed.
struct Opened {
  std::vector<char> bytes;
  HARCHIVE handle;
  explicit Opened(const std::map<std::string, std::string>& items)
      : bytes(MakePackage(items)), handle(AfxArchiveOpen(bytes.data(), bytes.size(), AFX_ARCHIVE_MEMORY)) {}
  ~Opened() { AfxArchiveClose(handle); }
};

}  // namespace

TEST(Archive, FindsAndUnpacksAnItemByName) {
  // A run of 5000 equal letters packs into far fewer bytes, so the size check shows that the entry
  // reports the unpacked size. The slash in the names is part of the item's full path.
  Opened pkg(Items{{"skin/shadow.png", "shadow bytes"}, {"skin/topbar/mark.png", std::string(5000, 'x')}});
  ASSERT_NE(pkg.handle, nullptr);
  for (const auto& [name, body] : std::map<std::wstring, std::string>{
           {L"skin/shadow.png", "shadow bytes"}, {L"skin/topbar/mark.png", std::string(5000, 'x')}}) {
    AfxArchiveEntry entry{};
    int index = -1;
    ASSERT_EQ(AfxArchiveFind(pkg.handle, name.c_str(), AFX_ARCHIVE_CASE_SENSITIVE, &index, &entry), 0);
    EXPECT_EQ(entry.index, static_cast<std::uint32_t>(index));
    ASSERT_EQ(entry.size, body.size());
    std::string out(entry.size, '\0');
    ASSERT_EQ(AfxArchiveExtract(pkg.handle, index, out.data(), out.size(), AFX_ARCHIVE_MEMORY), 0);
    EXPECT_EQ(out, body);
  }
}

TEST(Archive, MissingItemsAndWrongCaseAreNotFound) {
  Opened pkg(Items{{"skin/shadow.png", "x"}});
  AfxArchiveEntry entry{};
  int index = -1;
  EXPECT_NE(AfxArchiveFind(pkg.handle, L"skin/none.png", AFX_ARCHIVE_CASE_SENSITIVE, &index, &entry), 0);
  EXPECT_NE(AfxArchiveFind(pkg.handle, L"SKIN/shadow.png", AFX_ARCHIVE_CASE_SENSITIVE, &index, &entry), 0);
  // The same name that failed above is found once the flag no longer asks for exact case.
  EXPECT_EQ(AfxArchiveFind(pkg.handle, L"SKIN/shadow.png", 0, &index, &entry), 0);
  // An empty name is refused before the package is searched.
  EXPECT_NE(AfxArchiveFind(pkg.handle, L"", AFX_ARCHIVE_CASE_SENSITIVE, &index, &entry), 0);
}

TEST(Archive, BadBytesOrModeDoNotOpen) {
  const char junk[] = "not a zip file at all";
  EXPECT_EQ(AfxArchiveOpen(junk, sizeof junk, AFX_ARCHIVE_MEMORY), nullptr);
  EXPECT_EQ(AfxArchiveOpen(nullptr, 10, AFX_ARCHIVE_MEMORY), nullptr);
  std::vector<char> bytes = MakePackage({{"a", "b"}});
  // These bytes form a valid package, so only the mode can cause the refusal.
  EXPECT_EQ(AfxArchiveOpen(bytes.data(), bytes.size(), 1), nullptr);
  AfxArchiveClose(nullptr);  // closing nothing is harmless
}

TEST(Archive, ExtractIntoAWrongSizeFails) {
  Opened pkg(Items{{"item", "twelve bytes"}});
  int index = -1;
  AfxArchiveEntry entry{};
  ASSERT_EQ(AfxArchiveFind(pkg.handle, L"item", AFX_ARCHIVE_CASE_SENSITIVE, &index, &entry), 0);
  std::string tooBig(20, '\0');
  // The item has 12 bytes, so asking for 20 reads too few and must not pass as success.
  EXPECT_NE(AfxArchiveExtract(pkg.handle, index, tooBig.data(), tooBig.size(), AFX_ARCHIVE_MEMORY), 0);
  // The size is right here; the failure comes from the index, as the package's single item has
  // index 0.
  EXPECT_NE(AfxArchiveExtract(pkg.handle, 99, tooBig.data(), 12, AFX_ARCHIVE_MEMORY), 0);
}
