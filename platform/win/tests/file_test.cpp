/*
 * Tests file searches, attributes, deletion and directory creation on real files, and memory
 * mappings both named and anonymous. The file tests get a fresh temporary folder that is removed
 * afterwards. The named mapping is checked from a forked child, which reports through its exit
 * status. Where a call reports through the last error, the error is read straight after it, before
 * another call can change it.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <win/error.h>
#include <win/file.h>
#include <win/mapping.h>
#include <win/path.h>
#include <win/sync.h>

namespace {

namespace fs = std::filesystem;

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "tolvane-files-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    // The names differ in case, in a leading dot and in extension, and hold five bytes each; the
    // size check below relies on that.
    for (const char* name : {"a.log", "B.LOG", "c.txt", ".hidden.log"}) std::ofstream(dir / name) << "12345";
    fs::create_directories(dir / "sub.log");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::wstring Wide(const fs::path& p) { return PathFromNative(p.string()); }

  // Collects the matches in a set, since a directory lists its entries in no fixed order. A search
  // that cannot start gives an empty set, so no match and a missing folder look alike to the
  // caller.
  std::set<std::wstring> Find(const std::wstring& pattern) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The first match arrives with the search handle, so it is stored before the next is asked
    // for.
    do names.insert(data.cFileName);
    while (FindNextFileW(search, &data));
    // Tells a finished search from one that broke off, and is read before FindClose can change the
    // error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }

  fs::path dir;
};

TEST_F(FileTest, SearchMatchesTheLastComponentIgnoringCase) {
  // The star also takes the dot file and the directory, and the upper-case extension matches.
  EXPECT_EQ(Find(Wide(dir) + L"\\*.log"), (std::set<std::wstring>{L"a.log", L"B.LOG", L".hidden.log", L"sub.log"}));
  EXPECT_EQ(Find(Wide(dir) + L"/?.txt"), (std::set<std::wstring>{L"c.txt"}));
  EXPECT_TRUE(Find(Wide(dir) + L"\\*.dmp").empty());
  EXPECT_TRUE(Find(Wide(dir) + L"\\missing\\*.log").empty());
}

TEST_F(FileTest, SearchDescribesEachEntry) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((Wide(dir) + L"\\a.log").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const auto written =
      (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Later than 1970 expressed as a FILETIME, so a time left at zero would fail.
  EXPECT_GT(written, 116444736000000000ULL);
  FindClose(search);
  EXPECT_TRUE(GetFileAttributesW((Wide(dir) + L"\\sub.log").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileTest, ReadOnlyAttributeComesAndGoesAndFilesDelete) {
  const std::wstring file = Wide(dir) + L"\\a.log";
  EXPECT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFileW(file.c_str()));
  // The file is gone by now, so a second delete must report failure.
  EXPECT_FALSE(DeleteFileW(file.c_str()));
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(CreateDirectoryW((Wide(dir) + L"\\new").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW((Wide(dir) + L"\\new").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(FileMapping, ASecondInstanceReadsWhatTheFirstStored) {
  // The process id keeps parallel runs of the tests from sharing a mapping.
  const std::wstring name = L"_test_mapfile_" + std::to_wstring(getpid());
  HANDLE mine = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* view = static_cast<uintptr_t*>(MapViewOfFile(mine, FILE_MAP_ALL_ACCESS, 0, 0, 4096));
  ASSERT_NE(view, nullptr);
  *view = 0x12345678;

  // The child opens the mapping by name instead of using the inherited view. A failed expectation
  // there would not reach the parent, so the verdict is the exit code, and _exit skips the exit
  // handlers copied from the parent.
  const pid_t child = fork();
  if (child == 0) {
    HANDLE other = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str());
    // Length 0 maps the whole object.
    auto* seen = other ? static_cast<uintptr_t*>(MapViewOfFile(other, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    _exit(seen && *seen == 0x12345678 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Creating an existing name still gives a handle; the error alone tells that it was there.
  // Closing this handle leaves the mapping alive through the first one.
  HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(again);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address is no longer mapped, so the second call has nothing to undo.
  EXPECT_FALSE(UnmapViewOfFile(view));
  CloseHandle(mine);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str()), nullptr);  // gone with its creator
}

TEST(FileMapping, AnonymousMappingsAreMemory) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* bytes = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(bytes, nullptr);
  // The last of the 64 bytes, to show that the full size is usable.
  bytes[63] = 'x';
  UnmapViewOfFile(bytes);
  CloseHandle(mapping);
  // Without a file there is nothing to take a size from, so size 0 is refused.
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
}

}  // namespace
