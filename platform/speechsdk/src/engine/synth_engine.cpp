/*
 * Keeps the sessions in a map and carries them from parameters to audio. BeginSession fixes the
 * voice and hands out an id, PutText converts the text and appends its speech, GetAudio walks
 * through that speech by a byte offset, and EndSession frees the session. Synthesis happens wholly
 * inside PutText, so GetAudio only hands out what is already there.
 */
#include "synth_engine.h"

#include <speechsdk/gbk_text.h>
#include <speechsdk/msc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "speaker.h"
#include "voice_settings.h"

namespace msc {
namespace {

constexpr size_t kChunkBytes = 4096;

struct Session {
  std::string id;
  VoiceSettings voice;
  bool has_text = false;
  std::vector<int16_t> audio;
  // Never above the size of audio in bytes, because audio only grows and GetAudio adds no more
  // than what is left.
  size_t sent_bytes = 0;
};

// Guards the map, the id counter and the contents of the sessions.
std::mutex g_sessions_lock;
std::map<std::string, std::unique_ptr<Session>> g_sessions;
unsigned long g_next_id = 1;

void SetCode(int* slot, int code) {
  if (slot != nullptr) *slot = code;
}

// The caller must hold g_sessions_lock for as long as it uses the pointer, since EndSession may
// erase the session once the lock is free.
Session* Find(const char* session_id) {
  if (session_id == nullptr) return nullptr;
  const auto it = g_sessions.find(session_id);
  return it == g_sessions.end() ? nullptr : it->second.get();
}

}  // namespace

const char* BeginSession(const char* params, int* error_code) {
  const auto voice = VoiceSettingsFrom(ParseParams(params));
  if (!voice) {
    SetCode(error_code, MSC_ERROR_INVALID_PARA);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_sessions_lock);
  auto session = std::make_unique<Session>();
  session->id = "tts-" + std::to_string(g_next_id++);
  session->voice = *voice;
  // The string belongs to the heap-allocated Session, so this pointer survives the move into the
  // map and stays valid until EndSession.
  const char* id = session->id.c_str();
  g_sessions.emplace(session->id, std::move(session));
  SetCode(error_code, MSC_SUCCESS);
  return id;
}

int PutText(const char* session_id, const char* gbk_text, unsigned int text_len) {
  VoiceSettings voice;
  {
    std::lock_guard<std::mutex> hold(g_sessions_lock);
    Session* session = Find(session_id);
    if (session == nullptr) return MSC_ERROR_INVALID_HANDLE;
    // Copied so that the lock can be released while the text is spoken; other sessions can be
    // served meanwhile.
    voice = session->voice;
  }
  if (gbk_text == nullptr || text_len == 0) return MSC_ERROR_TTS_TEXT_EMPTY;
  const auto utf8 = gbk::ToUtf8(std::string(gbk_text, text_len));
  if (!utf8) return MSC_ERROR_INVALID_PARA;
  auto audio = Speak(*utf8, voice, kOutputRate);
  if (!audio) return MSC_ERROR_TTS_GENERAL;

  std::lock_guard<std::mutex> hold(g_sessions_lock);
  // Looked up again, as the session may have been ended while the lock was free.
  Session* session = Find(session_id);
  if (session == nullptr) return MSC_ERROR_INVALID_HANDLE;
  if (session->audio.empty()) {
    session->audio = std::move(*audio);
  } else {
    session->audio.insert(session->audio.end(), audio->begin(), audio->end());
  }
  session->has_text = true;
  return MSC_SUCCESS;
}

const void* GetAudio(const char* session_id, unsigned int* audio_len, int* synth_status, int* error_code) {
  std::lock_guard<std::mutex> hold(g_sessions_lock);
  if (audio_len != nullptr) *audio_len = 0;
  Session* session = Find(session_id);
  if (session == nullptr) {
    SetCode(error_code, MSC_ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!session->has_text) {
    SetCode(error_code, MSC_ERROR_TTS_TEXT_EMPTY);
    return nullptr;
  }
  const size_t total = session->audio.size() * sizeof(int16_t);
  // 10000 bytes go out as 4096, 4096 and 1808, the last with MSC_SYNTH_COMPLETE.
  const size_t chunk = std::min(kChunkBytes, total - session->sent_bytes);
  const auto* data = reinterpret_cast<const char*>(session->audio.data()) + session->sent_bytes;
  session->sent_bytes += chunk;
  SetCode(error_code, MSC_SUCCESS);
  SetCode(synth_status, session->sent_bytes == total ? MSC_SYNTH_COMPLETE : MSC_SYNTH_MORE_DATA);
  if (audio_len != nullptr) *audio_len = static_cast<unsigned int>(chunk);
  // With nothing left the result is null with MSC_SUCCESS and MSC_SYNTH_COMPLETE, so callers must
  // go by the codes and not by the pointer.
  return chunk == 0 ? nullptr : data;
}

int EndSession(const char* session_id) {
  std::lock_guard<std::mutex> hold(g_sessions_lock);
  if (session_id == nullptr) return MSC_ERROR_INVALID_HANDLE;
  const auto it = g_sessions.find(session_id);
  if (it == g_sessions.end()) return MSC_ERROR_INVALID_HANDLE;
  g_sessions.erase(it);
  return MSC_SUCCESS;
}

}  // namespace msc
