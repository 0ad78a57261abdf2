/*
 * Runs whole sessions through the engine with espeak-ng speaking, and judges the sound by length,
 * loudness and difference, not by stored samples. SpeakAll begins a session, puts the text,
 * fetches until complete and ends it; tests that need another order of calls make them directly.
 */
#include "synth_engine.h"

#include <speechsdk/gbk_text.h>
#include <speechsdk/msc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace msc {
namespace {

// PutText takes GBK, here 14 bytes for seven characters.
const std::string kCall = *gbk::FromUtf8("三号机呼叫网管");

struct Synthesis {
  int error = 0;
  int status = 0;
  int chunks = 0;
  std::vector<int16_t> audio;
};

// A refused BeginSession leaves no session to end, so it returns at once; a failed PutText skips
// the fetching but still ends the session.
Synthesis SpeakAll(const char* params, const std::string& text) {
  Synthesis out;
  const char* id = BeginSession(params, &out.error);
  if (out.error != MSC_SUCCESS) return out;
  out.error = PutText(id, text.data(), static_cast<unsigned int>(text.size()));
  while (out.error == MSC_SUCCESS && out.status != MSC_SYNTH_COMPLETE) {
    unsigned int len = 0;
    const void* data = GetAudio(id, &len, &out.status, &out.error);
    // A null chunk does not end the loop by itself; the status or error set by the same call does.
    if (data == nullptr) continue;
    ++out.chunks;
    const auto* samples = static_cast<const int16_t*>(data);
    // len counts bytes and a sample has two, so a full chunk of 4096 adds 2048 samples.
    out.audio.insert(out.audio.end(), samples, samples + len / 2);
  }
  EXPECT_EQ(EndSession(id), MSC_SUCCESS);
  return out;
}

// The sum of absolute sample values, a plain measure of loudness; divided by the number of samples
// it gives the mean level.
long Energy(const std::vector<int16_t>& audio) {
  long sum = 0;
  for (int16_t s : audio) sum += std::abs(s);
  return sum;
}

TEST(SynthEngine, SpeaksMandarinAsSixteenKilohertzAudioInChunks) {
  const auto out = SpeakAll("ssm=1,vcn=xiaoyan,spd=default,vol=50", kCall);
  ASSERT_EQ(out.error, MSC_SUCCESS);
  EXPECT_EQ(out.status, MSC_SYNTH_COMPLETE);
  // A second chunk needs more than 2048 samples; the next check asks for more than 8000, half a
  // second.
  EXPECT_GT(out.chunks, 1);
  EXPECT_GT(out.audio.size(), static_cast<size_t>(kOutputRate / 2));
  EXPECT_GT(Energy(out.audio) / static_cast<long>(out.audio.size()), 100);
}

TEST(SynthEngine, TheTwoVoicesSoundDifferent) {
  const auto yan = SpeakAll("vcn=xiaoyan,vol=50", kCall);
  const auto yu = SpeakAll("vcn=xiaoyu,vol=50", kCall);
  ASSERT_EQ(yan.error, MSC_SUCCESS);
  ASSERT_EQ(yu.error, MSC_SUCCESS);
  EXPECT_NE(yan.audio, yu.audio);
  // The voices speak at lengths of their own; back to the first, its length comes back.
  const auto yanAgain = SpeakAll("vcn=xiaoyan,vol=50", kCall);
  ASSERT_EQ(yanAgain.error, MSC_SUCCESS);
  // Compares lengths only, so a repeated reading need not match sample for sample.
  const auto apart = [](const Synthesis& a, const Synthesis& b) {
    return std::abs(static_cast<long>(a.audio.size()) - static_cast<long>(b.audio.size()));
  };
  EXPECT_LT(apart(yanAgain, yan), apart(yanAgain, yu));
}

TEST(SynthEngine, TextPutTwiceIsSpokenTwice) {
  const auto once = SpeakAll("vcn=xiaoyan", kCall);
  ASSERT_EQ(once.error, MSC_SUCCESS);
  int error = 0;
  const char* id = BeginSession("vcn=xiaoyan", &error);
  ASSERT_EQ(error, MSC_SUCCESS);
  ASSERT_EQ(PutText(id, kCall.data(), static_cast<unsigned int>(kCall.size())), MSC_SUCCESS);
  // Appended to the first reading before anything is fetched, so a single loop drains both.
  ASSERT_EQ(PutText(id, kCall.data(), static_cast<unsigned int>(kCall.size())), MSC_SUCCESS);
  size_t bytes = 0;
  int status = 0;
  while (error == MSC_SUCCESS && status != MSC_SYNTH_COMPLETE) {
    unsigned int len = 0;
    GetAudio(id, &len, &status, &error);
    bytes += len;
  }
  EXPECT_EQ(EndSession(id), MSC_SUCCESS);
  // The tolerance is one percent of one reading: for 20000 samples, 40000 give or take 200.
  EXPECT_NEAR(static_cast<double>(bytes / sizeof(int16_t)), 2.0 * once.audio.size(), 0.01 * once.audio.size());
}

TEST(SynthEngine, VolumeScalesTheAudio) {
  const auto quiet = SpeakAll("vcn=xiaoyan,vol=10", kCall);
  const auto loud = SpeakAll("vcn=xiaoyan,vol=80", kCall);
  ASSERT_EQ(quiet.error, MSC_SUCCESS);
  ASSERT_EQ(loud.error, MSC_SUCCESS);
  // The settings 10 and 80 reach espeak-ng as 20 and 160, eight times apart; a factor of three is
  // asked for, so the output need not be strictly proportional.
  EXPECT_GT(Energy(loud.audio), 3 * Energy(quiet.audio));
}

TEST(SynthEngine, ReportsBadInputWithTheSdkCodes) {
  int error = 0;
  EXPECT_EQ(BeginSession("vcn=nobody", &error), nullptr);
  EXPECT_EQ(error, MSC_ERROR_INVALID_PARA);

  const char* id = BeginSession("vcn=xiaoyu", &error);
  ASSERT_EQ(error, MSC_SUCCESS);
  unsigned int len = 0;
  int status = 0;
  // Before a text is put, fetching is an error and not an empty, completed result.
  EXPECT_EQ(GetAudio(id, &len, &status, &error), nullptr);
  EXPECT_EQ(error, MSC_ERROR_TTS_TEXT_EMPTY);
  EXPECT_EQ(PutText(id, "", 0), MSC_ERROR_TTS_TEXT_EMPTY);
  // A lead byte without its trail fails in the conversion to UTF-8, before espeak-ng is called.
  EXPECT_EQ(PutText(id, "\x81", 1), MSC_ERROR_INVALID_PARA);
  // The failed puts leave the session open, so it still ends normally.
  EXPECT_EQ(EndSession(id), MSC_SUCCESS);

  // The session is looked up before the text is examined, so an unknown id gives the handle error
  // whatever the text.
  EXPECT_EQ(PutText("tts-none", "a", 1), MSC_ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetAudio("tts-none", &len, &status, &error), nullptr);
  EXPECT_EQ(error, MSC_ERROR_INVALID_HANDLE);
  EXPECT_EQ(EndSession("tts-none"), MSC_ERROR_INVALID_HANDLE);
  EXPECT_EQ(EndSession(nullptr), MSC_ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace msc
