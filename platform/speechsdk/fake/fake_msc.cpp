// A scripted speech SDK for tests: every call is counted, its last text kept,
// and its result code set by the test. Audio comes as three chunks of
// kFakeChunkBytes, chunk n filled with the byte n.
#include <speechsdk/msc.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kFakeChunkBytes = 1000;
constexpr int kFakeChunks = 3;

struct Call {
  int count = 0;
  int code = MSC_SUCCESS;
  std::string last_text;
};

std::mutex g_lock;
std::map<std::string, Call> g_calls;
std::vector<char> g_chunk(kFakeChunkBytes);
int g_chunks_sent = 0;

// Counts the call, keeps its text and hands back the scripted code.
int Record(const char* function, const char* text) {
  std::lock_guard<std::mutex> hold(g_lock);
  Call& call = g_calls[function];
  ++call.count;
  call.last_text = text != nullptr ? text : "(null)";
  return call.code;
}

}  // namespace

extern "C" {

void FakeMsc_Script(const char* function, int code) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls[function].code = code;
}

int FakeMsc_Calls(const char* function) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls[function].count;
}

const char* FakeMsc_LastText(const char* function) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls[function].last_text.c_str();
}

void FakeMsc_Reset(void) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}

int MSPLogin(const char*, const char*, const char* params) { return Record("MSPLogin", params); }
int MSPLogout(void) { return Record("MSPLogout", nullptr); }
int QTTSInit(const char* configs) { return Record("QTTSInit", configs); }
int QTTSFini(void) { return Record("QTTSFini", nullptr); }

const char* QTTSSessionBegin(const char* params, int* error_code) {
  *error_code = Record("QTTSSessionBegin", params);
  g_chunks_sent = 0;
  return *error_code == MSC_SUCCESS ? "fake-session" : nullptr;
}

int QTTSTextPut(const char*, const char* text, unsigned int text_len, const char*) {
  return Record("QTTSTextPut", std::string(text, text_len).c_str());
}

// A scripted error comes with the second chunk, after one chunk was delivered.
const void* QTTSAudioGet(const char*, unsigned int* audio_len, int* synth_status, int* error_code) {
  const int code = Record("QTTSAudioGet", nullptr);
  *audio_len = 0;
  *synth_status = MSC_SYNTH_MORE_DATA;
  *error_code = MSC_SUCCESS;
  if (code != MSC_SUCCESS && g_chunks_sent == 1) {
    *error_code = code;
    return nullptr;
  }
  ++g_chunks_sent;
  std::memset(g_chunk.data(), g_chunks_sent, g_chunk.size());
  *audio_len = kFakeChunkBytes;
  if (g_chunks_sent == kFakeChunks) *synth_status = MSC_SYNTH_COMPLETE;
  return g_chunk.data();
}

int QTTSSessionEnd(const char*, const char* hints) { return Record("QTTSSessionEnd", hints); }

}  // extern "C"
