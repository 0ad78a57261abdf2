// A job as the voice end takes it from its port: the command, the job's JSON text and the words
// it speaks, in UTF-8.
#pragma once

#include <win/types.h>

#include <optional>
#include <string>
#include <vector>

struct VoiceJob {
  DWORD command = 0;
  std::string json;   // as sent, converted to UTF-8
  std::string words;  // what is spoken; empty when the job stops the idle-seat announcement
  bool stop = false;  // the idle-seat announcement ends
  bool call = false;  // a call, which goes before broadcasts
  int volume = 100;   // 0 to 100
};

// The most characters of one job's words that are spoken; the rest is cut.
constexpr size_t kMostSpokenCharacters = 400;

// The job of one whole package, or nothing when the package is no voice job this end knows, its
// text is not in the ANSI code page or it has nothing to speak.
std::optional<VoiceJob> ReadVoiceJob(const std::vector<BYTE>& bytes);

// The first characters of a UTF-8 text, never cutting one apart.
std::string CutCharacters(const std::string& text, size_t most);
