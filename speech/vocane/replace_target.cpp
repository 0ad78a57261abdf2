/*
 * Puts a finished work file in the place of an existing destination. Identical content ends the
 * work early; otherwise the destination is overwritten, deleted, and the work file renamed to its
 * name. Overwriting and deleting are retried, as another program may hold the file for a moment.
 */
#include <boost/chrono.hpp>
#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <fstream>
#include <iterator>

#include "../common/gbk_literal.h"
#include "vocane_audio.h"

namespace {

namespace fs = boost::filesystem;

constexpr int kCopyAttempts = 3;
constexpr int kDeleteAttempts = 4;

// A missing or unreadable size counts as different. Equal sizes also keep the comparison from
// running past the end of b.
bool SameContent(const std::string& a, const std::string& b) {
  boost::system::error_code error;
  const auto size_a = fs::file_size(a, error);
  if (error || size_a != fs::file_size(b, error) || error) return false;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(in_a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(in_b));
}

// Tries step up to attempts times, pausing after each failure.
template <class Step>
bool Retry(int attempts, Step step) {
  for (int i = 0; i < attempts; ++i) {
    if (step()) return true;
    // The pause follows the last failure too: three failed copies take about 600 ms.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace

bool CVocaneAudio::ReplaceTarget(const std::string& work_file, const std::string& destination) {
  // Without an earlier file the speech was written straight to its destination.
  if (work_file == destination) return true;
  // The same speech is already there: leave it be, the player may hold it.
  if (SameContent(work_file, destination)) return true;

  boost::system::error_code ignored;
  // A read-only file could not be overwritten. An error here is ignored, since the copy then
  // reports the failure.
  fs::permissions(destination, fs::add_perms | fs::owner_write, ignored);
  const bool copied = Retry(kCopyAttempts, [&] {
    boost::system::error_code error;
    fs::copy_file(work_file, destination, fs::copy_options::overwrite_existing, error);
    return !error;
  });
  if (!copied) {
    fs::remove(work_file, ignored);
    return Fail(kVocaneFailed, Gbk("合成出现同名文件，覆盖失败"));
  }
  const bool deleted = Retry(kDeleteAttempts, [&] {
    boost::system::error_code error;
    return fs::remove(destination, error) && !error;
  });
  if (!deleted) {
    fs::remove(work_file, ignored);
    return Fail(kVocaneFailed, Gbk("合成出现同名文件，删除原文件失败"));
  }
  boost::system::error_code error;
  // The name is free only after the deletion above. On failure the work file stays.
  fs::rename(work_file, destination, error);
  if (error) return Fail(kVocaneFailed, Gbk("合成出现同名文件，重命名文件失败"));
  g_vocaneLog.Info(Gbk("合成出现同名文件，重命名文件成功"));
  return true;
}
