// The speech SDK's C interface, as the engine calls it. Both SDK libraries
// export the session functions; the newer one adds login/logout, the older one
// init/fini.
#ifndef SPEECHSDK_MSC_H
#define SPEECHSDK_MSC_H

#ifdef __cplusplus
extern "C" {
#endif

// Status delivered with each audio chunk.
enum { MSC_SYNTH_MORE_DATA = 1, MSC_SYNTH_COMPLETE = 2 };

// Error codes the stand-in reports (the caller's table has the texts).
enum {
  MSC_SUCCESS = 0,
  MSC_ERROR_INVALID_PARA = 10106,
  MSC_ERROR_INVALID_HANDLE = 10108,
  MSC_ERROR_NO_LICENSE = 10110,
  MSC_ERROR_NOT_INIT = 10111,
  MSC_ERROR_TTS_GENERAL = 10600,
  MSC_ERROR_TTS_TEXT_EMPTY = 10602,
};

int MSPLogin(const char* user, const char* password, const char* params);
int MSPLogout(void);
int QTTSInit(const char* configs);
int QTTSFini(void);
const char* QTTSSessionBegin(const char* params, int* error_code);
int QTTSTextPut(const char* session_id, const char* text, unsigned int text_len, const char* params);
const void* QTTSAudioGet(const char* session_id, unsigned int* audio_len, int* synth_status, int* error_code);
int QTTSSessionEnd(const char* session_id, const char* hints);

typedef int (*MSPLoginFn)(const char*, const char*, const char*);
typedef int (*MSPLogoutFn)(void);
typedef int (*QTTSInitFn)(const char*);
typedef int (*QTTSFiniFn)(void);
typedef const char* (*QTTSSessionBeginFn)(const char*, int*);
typedef int (*QTTSTextPutFn)(const char*, const char*, unsigned int, const char*);
typedef const void* (*QTTSAudioGetFn)(const char*, unsigned int*, int*, int*);
typedef int (*QTTSSessionEndFn)(const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif
