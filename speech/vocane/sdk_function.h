// SDK functions are looked up in the library of the last mode at each call; a
// library without the function counts as one that could not be loaded.
#ifndef SPEECH_SDK_FUNCTION_H
#define SPEECH_SDK_FUNCTION_H

#include <dlfcn.h>

#include <boost/format.hpp>

#include "vocane_audio.h"

template <class Fn>
Fn CVocaneAudio::SdkFunction(const char* name) {
  void* library = m_lastMode == 0 ? m_newLibrary : m_lastMode == 1 ? m_oldLibrary : nullptr;
  void* function = library != nullptr ? dlsym(library, name) : nullptr;
  if (function == nullptr) Fail(kVocaneNoLibrary, (boost::format("%1% not found") % name).str());
  return reinterpret_cast<Fn>(function);
}

#endif
