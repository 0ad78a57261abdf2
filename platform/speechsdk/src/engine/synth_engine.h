// Synthesis sessions shared by both SDK libraries: the text is spoken when it
// is put, and the audio (16 kHz, 16-bit mono) handed out in chunks.
#ifndef SPEECHSDK_SYNTH_ENGINE_H
#define SPEECHSDK_SYNTH_ENGINE_H

namespace msc {

constexpr int kOutputRate = 16000;

const char* BeginSession(const char* params, int* error_code);
int PutText(const char* session_id, const char* gbk_text, unsigned int text_len);
// The chunk stays valid until the next call on the same session.
const void* GetAudio(const char* session_id, unsigned int* audio_len, int* synth_status, int* error_code);
int EndSession(const char* session_id);

}  // namespace msc

#endif
