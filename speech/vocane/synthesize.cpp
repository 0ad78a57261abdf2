/*
 * Turns the prepared text into a WAV file through one SDK session. The checks come first, then the
 * work file is opened, the session begins, takes the text and delivers audio until it reports
 * completion or an error. The sizes in the header are filled in at the end, and ReplaceTarget
 * moves the result into place. RunMode must have set the mode, text, destination and parameters
 * before.
 */
#include <speechsdk/msc.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include <fstream>

#include "../common/host_folder.h"
#include "sdk_function.h"
#include "vocane_audio.h"
#include "wav_header.h"

namespace {

constexpr size_t kMaxTextBytes = 4096;

// A plain comparison of the last characters: no dot is needed, mixed case fails.
bool HasAcceptedEnding(const std::string& destination) {
  for (const char* ending : {"wav", "WAV", "mp3", "MP3"})
    if (boost::algorithm::ends_with(destination, ending)) return true;
  return false;
}

}  // namespace

bool CVocaneAudio::Synthesize() {
  // The limit counts bytes, not characters; exactly 4096 still pass.
  if (m_text.size() > kMaxTextBytes) return Fail(kVocaneTextTooLong, "text_len > 4096");
  if (!HasAcceptedEnding(m_destination)) return Fail(kVocaneBadExtension, "etn invaild");

  // An existing file is only replaced once the new one is complete.
  namespace fs = boost::filesystem;
  boost::system::error_code error;
  std::string work_file = m_destination;
  if (fs::exists(m_destination, error)) {
    // For example "/out/a.wav" is written as "/out/a.wav.tmp" while the old file stays readable.
    work_file += ".tmp";
  } else {
    const auto slash = m_destination.rfind(kPathSeparator);
    if (slash == std::string::npos) return Fail(kVocaneBadPath, "path invaild");
    // The separator is kept: "/out/new/a.wav" gives "/out/new/".
    const fs::path folder(m_destination.substr(0, slash + 1));
    if (!fs::exists(folder, error)) {
      fs::create_directories(folder, error);
      if (error) return Fail(kVocaneDirFailed, (boost::format("create dir fail,err:%1%") % error.value()).str());
    }
  }

  // Look up all four before opening the file, so a missing function does not leave an empty one.
  // SdkFunction has already logged it and set the error.
  auto begin = SdkFunction<QTTSSessionBeginFn>("QTTSSessionBegin");
  auto put = SdkFunction<QTTSTextPutFn>("QTTSTextPut");
  auto get = SdkFunction<QTTSAudioGetFn>("QTTSAudioGet");
  auto end = SdkFunction<QTTSSessionEndFn>("QTTSSessionEnd");
  if (begin == nullptr || put == nullptr || get == nullptr || end == nullptr) return false;

  std::ofstream out(work_file, std::ios::binary | std::ios::trunc);
  if (!out) return Fail(kVocaneBadPath, (boost::format("%1% open fail") % work_file).str());

  int code = 0;
  const char* session = begin(m_params.c_str(), &code);
  if (code != 0)
    return Fail(code, (boost::format("QTTSSessionBegin fail,param=%1%,errorcode=%2%") % m_params % code).str());

  code = put(session, m_text.c_str(), static_cast<unsigned int>(m_text.size()), nullptr);
  if (code != 0) {
    g_vocaneLog.Info((boost::format("QTTSTextPut fail,file=%1%,errorcode=%2%") % m_destination % code).str());
    end(session, "TextPutError");
    m_lastError = code;
    return false;
  }

  // Reserves the 44 bytes, as the audio length is not known yet.
  const auto header = WavHeader(0);
  out.write(header.data(), header.size());
  uint32_t total = 0;
  int status = 0;
  do {
    unsigned int length = 0;
    const void* audio = get(session, &length, &status, &code);
    // No audio in a round is not the end: the loop asks again until the status or the code ends
    // it.
    if (audio != nullptr) {
      out.write(static_cast<const char*>(audio), length);
      total += length;
    }
  } while (status != MSC_SYNTH_COMPLETE && code == 0);
  g_vocaneLog.Info(
      (boost::format("QTTSAudioGet finish,file=%1%,synth_status=%2%,retcode=%3%") % work_file % status % code).str());

  // One second of audio, 32000 bytes, gives 32036 here and 32000 in the data field.
  out.seekp(kRiffSizeOffset);
  out.write(LittleEndian32(total + 36).data(), 4);
  out.seekp(kDataSizeOffset);
  out.write(LittleEndian32(total).data(), 4);
  // Close before ReplaceTarget, which reads the file again by name and needs the buffered bytes on
  // disk.
  out.close();

  const int end_code = end(session, nullptr);
  if (end_code != 0) return Fail(end_code, (boost::format("QTTSSessionEnd fail,errorcode=%1%") % end_code).str());
  if (status != MSC_SYNTH_COMPLETE) {
    m_lastError = code;
    return false;
  }
  return ReplaceTarget(work_file, m_destination);
}
