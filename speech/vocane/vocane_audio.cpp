/*
 * Loads both SDK libraries, starts the one a mode needs at its first use, and runs each synthesis
 * on a worker thread that the caller waits for. Mode 0 is the newer SDK with a login, mode 1 the
 * older one with an initialisation. Failures go through the log and the last error code, which
 * LastError pairs with its text.
 */
#include "vocane_audio.h"

#include <dlfcn.h>

#include <speechsdk/msc.h>

#include <boost/format.hpp>
#include <boost/thread/future.hpp>
#include <boost/thread/thread.hpp>

#include <utility>

#include "sdk_function.h"

QuillLog g_vocaneLog;

namespace {

constexpr const char* kNewSdkFile = ".//libmsc_new.so";
constexpr const char* kOldSdkFile = ".//libmsc_old.so";

}  // namespace

CVocaneAudio::CVocaneAudio(VocaneSettings settings) : m_settings(std::move(settings)) { FillErrorTable(); }

// Returns false so that a caller can log, set the code and leave in one statement.
bool CVocaneAudio::Fail(int code, const std::string& message) {
  g_vocaneLog.Info(message);
  m_lastError = code;
  return false;
}

bool CVocaneAudio::LoadLibraries() {
  // Unresolved symbols fail here rather than at the first call, and local binding keeps the two
  // libraries' symbols apart.
  m_newLibrary = dlopen(kNewSdkFile, RTLD_NOW | RTLD_LOCAL);
  if (m_newLibrary == nullptr) return Fail(kVocaneNoLibrary, "load libmsc_new.so fail");
  m_oldLibrary = dlopen(kOldSdkFile, RTLD_NOW | RTLD_LOCAL);
  if (m_oldLibrary == nullptr) return Fail(kVocaneNoLibrary, "load libmsc_old.so fail");
  return true;
}

// The flag is set on success alone, so a failed login or initialisation is tried again at the next
// RunMode.
bool CVocaneAudio::StartSdk(bool& started, int result) {
  if (result != 0) return Fail(result, std::to_string(result));
  started = true;
  return true;
}

bool CVocaneAudio::RunMode(const std::string& text, const std::string& destination, int mode) {
  // Set this before any lookup: SdkFunction picks the library by it.
  m_lastMode = mode;
  if (mode == 0) {
    if (!m_newLoggedIn) {
      auto login = SdkFunction<MSPLoginFn>("MSPLogin");
      if (login == nullptr || !StartSdk(m_newLoggedIn, login(nullptr, nullptr, m_settings.LoginParams().c_str())))
        return false;
    }
  } else if (mode == 1) {
    if (!m_oldInitialised) {
      auto init = SdkFunction<QTTSInitFn>("QTTSInit");
      if (init == nullptr || !StartSdk(m_oldInitialised, init(m_settings.InitParams().c_str()))) return false;
    }
  } else {
    m_lastError = kVocaneNoLibrary;
    return false;
  }

  m_text = text;
  m_destination = destination;
  // With the default type 0 and volume 10 this gives "ssm=1,vcn=xiaoyan,spd=default,vol=10".
  m_params =
      (boost::format("ssm=1,vcn=%1%,spd=default,vol=%2%") % (m_soundType == 0 ? "xiaoyan" : "xiaoyu") % m_volume).str();

  boost::packaged_task<bool()> task([this] { return Synthesize(); });
  boost::future<bool> result = task.get_future();
  boost::thread worker(std::move(task));
  // Blocks until the worker is through, so the members it reads do not change under it.
  const bool ok = result.get();
  worker.join();
  return ok;
}

void CVocaneAudio::EndSdkUse() {
  if (m_lastMode == 0) {
    if (auto logout = SdkFunction<MSPLogoutFn>("MSPLogout")) logout();
  } else if (m_lastMode == 1) {
    if (auto fini = SdkFunction<QTTSFiniFn>("QTTSFini")) fini();
  }
}

// The starting code and SDK codes without an entry in the table give nothing.
std::optional<std::pair<int, std::string>> CVocaneAudio::LastError() const {
  const auto it = m_errorTable.find(m_lastError);
  if (it == m_errorTable.end()) return std::nullopt;
  return std::make_pair(it->first, it->second);
}
