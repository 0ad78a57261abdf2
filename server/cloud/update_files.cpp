/*
 * Answers two kinds of update request: a list of the files in an update folder with a number for
 * each, and one stretch of a file's bytes. The list writer scans the folder of the chosen set,
 * sorts the names, cuts them to what the reply can hold and gets the numbers from
 * UpdateFileValues. The chunk writer takes a name and an offset from the request, so a long file
 * is fetched by asking again with a higher offset. The file named by kCoreFile lies in the module
 * folder rather than in a set's folder, so both writers handle it separately.
 */
#include <server/cloud/update_files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <merix/paths.h>
#include <net/package.h>
#include <server/cloud/name_text.h>
#include <server/cloud/update_file_values.h>
#include <win/path.h>
#include <win/unicode.h>

#include <server/cloud/cloud_log.h>

namespace merix {

namespace {

constexpr wchar_t kCoreFile[] = L"merix.dll";
constexpr size_t kMaxListedName = 255;  // the list keeps each name in a field of 256 units

const wchar_t* SetFolder(UpdateSet set) {
  return set == UpdateSet::Assist ? L"tolvane_update\\assistproxy\\" : L"tolvane_update\\monitor\\";
}

// Must match what WriteUpdateList writes for one entry: the name field, then 4 bytes for its
// DWORD.
DWORD ListEntrySize(const std::wstring& name) { return WStrFieldSize(name) + 4; }

void WriteSendError(package& reply) { reply.SetError(L"send file err."); }

// The file's bytes from offset, or false when it cannot be read whole.
bool ReadChunk(const std::wstring& path, DWORD offset, DWORD& size, std::vector<BYTE>& bytes) {
  int fd = ::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Checking the open descriptor rather than the path ties the check and the reads to the same
  // file, even if the name is replaced in between.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    size = static_cast<DWORD>(info.st_size);
    // An offset past the end is refused rather than read as nothing.
    ok = offset <= size;
  }
  if (ok) {
    // Near the end, count is just what remains. At offset == size it is 0, so the loop is skipped
    // and the call succeeds with no bytes.
    DWORD count = std::min<DWORD>(size - offset, kUpdateChunkBytes);
    bytes.resize(count);
    DWORD total = 0;
    while (ok && total < count) {
      // pread may return less than asked, so the loop goes on from total. If the file shrank after
      // fstat, it returns 0 and the chunk fails instead of going out short.
      ssize_t n = ::pread(fd, bytes.data() + total, count - total, static_cast<off_t>(offset) + total);
      ok = n > 0;  // a failing read or one that yields nothing ends the reply
      if (ok) total += static_cast<DWORD>(n);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

// The name gets appended to a folder path, so it must be a single component. The test for ".." is
// broad: "a..b.dll" is refused too.
bool IsPlainUpdateName(const std::wstring& name) {
  if (name.empty() || name.find(L"..") != std::wstring::npos) return false;
  return name.find_first_of(L"/\\:") == std::wstring::npos;
}

void WriteUpdateList(UpdateSet set, UpdateFileValues& values, package& reply) {
  std::wstring folder = AfxGetModulePath(SetFolder(set));
  std::error_code ec;
  std::filesystem::directory_iterator it(PathToNative(folder), ec);
  if (ec) {
    values.ValuesOf(folder, {});  // a folder that went takes its files' values along
    reply.WriteU32(0);
    return;
  }
  std::vector<std::wstring> names;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    std::wstring name = PathFromNative(it->path().filename().string());
    if (name.size() <= kMaxListedName) names.push_back(name);
  }
  // Directory order is unspecified; sorting makes the cut below fall on the same names for the
  // same folder.
  std::sort(names.begin(), names.end());

  // The reply holds the names that fit, in order, then the core library's file.
  DWORD room = reply.Capacity() - reply.Position() - 4;
  size_t fitting = 0;
  for (; fitting < names.size() && ListEntrySize(names[fitting]) <= room; ++fitting)
    room -= ListEntrySize(names[fitting]);
  // Once a name has been cut, the core file is left out even if its own entry would still fit.
  const bool coreFits = fitting == names.size() && ListEntrySize(kCoreFile) <= room;
  if (fitting < names.size())
    CloudNoise(L"CCloudSev::UpdateList->list cut at %u files.", static_cast<unsigned>(fitting));
  names.resize(fitting);
  // A large file whose value is still being read is listed by a later list.
  const std::vector<std::optional<DWORD>> found = values.ValuesOf(folder, names);
  std::vector<std::pair<std::wstring, DWORD>> listed;
  listed.reserve(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i)
    if (found[i]) listed.emplace_back(std::move(names[i]), *found[i]);
  if (coreFits) {
    // For the core file a value of 0 counts as missing, whereas a folder file with value 0 is
    // still listed.
    const std::optional<DWORD> coreValue = values.ValuesOf(AfxGetModulePath(L""), {kCoreFile}).front();
    if (coreValue.value_or(0) != 0) listed.emplace_back(kCoreFile, *coreValue);
  }

  reply.WriteU32(static_cast<DWORD>(listed.size()));
  for (const auto& [name, value] : listed) {
    reply.WriteWStr(name.c_str());
    reply.WriteU32(value);
  }
}

void WriteUpdateChunk(UpdateSet set, package& request, package& reply) {
  wchar_t nameBuffer[260] = {};
  request.ReadWStr260(nameBuffer);
  DWORD offset = request.ReadU32();
  std::wstring name = nameBuffer;

  if (!IsPlainUpdateName(name)) {
    CloudNoise(L"CCloudSev::SendUpdateFile->refused a file name outside the update folder.");
    WriteSendError(reply);
    return;
  }
  // Asking for "MERIX.DLL" opens kCoreFile, but the reply repeats the name as it was requested.
  std::wstring path =
      EqualsIgnoringCase(name, kCoreFile) ? AfxGetModulePath(kCoreFile) : AfxGetModulePath(SetFolder(set)) + name;
  DWORD size = 0;
  std::vector<BYTE> bytes;
  if (!ReadChunk(path, offset, size, bytes)) {
    WriteSendError(reply);
    return;
  }
  // Rounds up: with pieces of P bytes, 2P + 1 bytes make 3 pieces. Each piece repeats the name and
  // three DWORDs, hence the 12 below.
  DWORD pieces = (static_cast<DWORD>(bytes.size()) + kUpdatePieceBytes - 1) / kUpdatePieceBytes;
  DWORD needed = pieces * (WStrFieldSize(name) + 12) + static_cast<DWORD>(bytes.size());
  // Tested before the first write, so the reply holds either all the pieces or only the error.
  if (reply.Position() + needed > reply.Capacity()) {
    CloudNoise(L"CCloudSev::SendUpdateFile->name too long for a full reply.");
    WriteSendError(reply);
    return;
  }
  for (DWORD done = 0; done < bytes.size();) {
    DWORD n = std::min<DWORD>(kUpdatePieceBytes, static_cast<DWORD>(bytes.size()) - done);
    reply.WriteWStr(name.c_str());
    reply.WriteU32(size);
    // This is the start of the whole chunk, the same in each piece; a piece's own place is this
    // plus the lengths of the pieces before it.
    reply.WriteU32(offset);
    reply.WriteU32(n);
    reply.WriteBytes(bytes.data() + done, n);
    done += n;
  }
}

}  // namespace merix
