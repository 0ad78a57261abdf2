/*
 * Checks Resample with sine tones, whose right samples at another rate can be computed directly.
 * Tone makes both the input and the expected output for the sample-by-sample comparison; the
 * remaining tests check length, repeatability, equal rates and refused rates.
 */
#include "resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace msc {
namespace {

constexpr int kEspeakRate = 22050;
constexpr int kSdkRate = 16000;
constexpr double kAmplitude = 10000;

// Sample i is the sine at time i / rate, starting from phase zero, so the same tone made at two
// rates can be compared moment by moment.
std::vector<int16_t> Tone(double hertz, int rate, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * hertz * i / rate)));
  return samples;
}

struct ToneCase {
  double hertz;
  bool kept;  // below the new rate's half
};

class ResampledTone : public testing::TestWithParam<ToneCase> {};

// A tone the new rate can carry comes out as the same tone, in phase; one above its half is
// filtered out rather than folded back as a false lower tone.
TEST_P(ResampledTone, KeepsWhatTheNewRateCarriesAndDropsTheRest) {
  const ToneCase tone = GetParam();
  // One second goes in, 22050 samples, and one second must come out, 16000.
  const auto out = Resample(Tone(tone.hertz, kEspeakRate, kEspeakRate), kEspeakRate, kSdkRate);
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->size(), static_cast<size_t>(kSdkRate));
  const auto ideal = Tone(tone.hertz, kSdkRate, kSdkRate);
  // The edges see the filter run into silence.
  const size_t edge = kSdkRate / 20;
  // The loop skips 800 samples, 50 ms, at either end and judges the 14400 between them.
  double worst = 0;
  double power = 0;
  for (size_t i = edge; i < out->size() - edge; ++i) {
    const double sample = (*out)[i];
    worst = std::max(worst, std::abs(sample - (tone.kept ? ideal[i] : 0)));
    power += sample * sample;
  }
  const double rms = std::sqrt(power / static_cast<double>(out->size() - 2 * edge));
  if (tone.kept) {
    // With an amplitude of 10000, a sample may be off by less than 50, and the level must lie
    // within 50 of 7071, the root mean square of such a sine.
    EXPECT_LT(worst, kAmplitude * 0.005) << tone.hertz << " Hz";
    EXPECT_NEAR(rms, kAmplitude / std::sqrt(2.0), kAmplitude * 0.005) << tone.hertz << " Hz";
  } else {
    // What remains of a tone that had to go must stay below a level of 10.
    EXPECT_LT(rms, kAmplitude * 0.001) << tone.hertz << " Hz";
  }
}

// Half the new rate is 8000 Hz. Unfiltered, 9000 Hz would fold back to 7000 and 10500 to 5500.
INSTANTIATE_TEST_SUITE_P(Tones, ResampledTone,
                         testing::Values(ToneCase{100, true}, ToneCase{1000, true}, ToneCase{3000, true},
                                         ToneCase{7000, true}, ToneCase{9000, false}, ToneCase{10500, false}));

TEST(Resample, GivesTheSamplesTheDurationAsksFor) {
  struct Case {
    size_t in;
    int from;
    int to;
    size_t out;
  };
  // The rates stand as 441 to 320, and lengths round up: 1000 * 320 / 441 is 725.6 and gives 726,
  // and a single sample still gives one.
  for (const Case c : {Case{1, kEspeakRate, kSdkRate, 1}, Case{441, kEspeakRate, kSdkRate, 320},
                       Case{1000, kEspeakRate, kSdkRate, 726}, Case{kEspeakRate, kEspeakRate, kSdkRate, kSdkRate},
                       Case{320, kSdkRate, kEspeakRate, 441}, Case{0, kEspeakRate, kSdkRate, 0}}) {
    const auto out = Resample(Tone(440, c.from, c.in), c.from, c.to);
    ASSERT_TRUE(out.has_value()) << c.in;
    EXPECT_EQ(out->size(), c.out) << c.in << " samples from " << c.from << " to " << c.to;
  }
}

TEST(Resample, TheSameAudioGivesTheSameSamplesAndTheSameRateChangesNothing) {
  const auto speech = Tone(523, kEspeakRate, 5000);
  // Exact equality relies on Resample switching dither off.
  EXPECT_EQ(Resample(speech, kEspeakRate, kSdkRate), Resample(speech, kEspeakRate, kSdkRate));
  EXPECT_EQ(Resample(speech, kSdkRate, kSdkRate), speech);
}

TEST(Resample, RefusesRatesThatAreNotPositive) {
  const auto speech = Tone(523, kEspeakRate, 100);
  EXPECT_FALSE(Resample(speech, 0, kSdkRate).has_value());
  EXPECT_FALSE(Resample(speech, kEspeakRate, -1).has_value());
}

}  // namespace
}  // namespace msc
