/*
 * The C entry points of a session, which pass their arguments on to the engine. Only
 * QTTSSessionBegin asks SdkReady, which each library's own start file defines; the other calls go
 * by the session id alone.
 */
#include <speechsdk/msc.h>

#include "engine/synth_engine.h"
#include "sdk_gate.h"

extern "C" {

const char* QTTSSessionBegin(const char* params, int* error_code) {
  if (!msc::SdkReady()) {
    if (error_code != nullptr) *error_code = MSC_ERROR_NOT_INIT;
    return nullptr;
  }
  return msc::BeginSession(params, error_code);
}

int QTTSTextPut(const char* session_id, const char* text, unsigned int text_len, const char*) {
  return msc::PutText(session_id, text, text_len);
}

const void* QTTSAudioGet(const char* session_id, unsigned int* audio_len, int* synth_status, int* error_code) {
  return msc::GetAudio(session_id, audio_len, synth_status, error_code);
}

int QTTSSessionEnd(const char* session_id, const char*) { return msc::EndSession(session_id); }

}  // extern "C"
