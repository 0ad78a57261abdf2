// The player against SDL's disk driver, which writes what it plays to a file.
#include <zplay/sound_device.h>
#include <zplay/zplay.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SdlPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("zplay_test_" + std::to_string(getpid()));
    fs::create_directories(m_folder);
    m_output = m_folder / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
    m_player = CreateZPlay();
  }

  void TearDown() override {
    if (m_player != nullptr) m_player->Release();
    fs::remove_all(m_folder);
  }

  // A 16 kHz mono file holding one constant value.
  std::string WriteLevelFile(const char* name, int16_t level, int frames) {
    const std::string path = (m_folder / name).string();
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<int16_t> samples(frames, level);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return path;
  }

  bool Playing() {
    zplay::TStreamStatus status{};
    m_player->GetStatus(&status);
    return status.fPlay != 0;
  }

  // Waits, bounded, for the file to end.
  bool PlaysOut() {
    for (int i = 0; i < 200 && Playing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !Playing();
  }

  // What the device wrote, once the player is gone.
  std::vector<int16_t> Output() {
    m_player->Release();
    m_player = nullptr;
    std::ifstream in(m_output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  static size_t CountNear(const std::vector<int16_t>& samples, int level) {
    size_t n = 0;
    for (int16_t s : samples) n += std::abs(s - level) <= 2;
    return n;
  }

  fs::path m_folder;
  fs::path m_output;
  zplay::ZPlay* m_player = nullptr;
};

TEST_F(SdlPlayerTest, FileThatCannotBeOpenedIsRefusedWithAReason) {
  EXPECT_EQ(m_player->OpenFile((m_folder / "missing.wav").c_str(), zplay::sfAutodetect), 0);
  EXPECT_STRNE(m_player->GetError(), "");
  EXPECT_EQ(m_player->OpenFile("", zplay::sfAutodetect), 0);
  EXPECT_FALSE(Playing());
}

TEST_F(SdlPlayerTest, PlaysTheWholeFileAtTheVolumeSet) {
  ASSERT_NE(m_player->OpenFile(WriteLevelFile("a.wav", 8000, 3200).c_str(), zplay::sfAutodetect), 0);
  m_player->SetPlayerVolume(50, 50);
  m_player->Play();
  EXPECT_TRUE(Playing());
  ASSERT_TRUE(PlaysOut());
  zplay::TStreamTime time{};
  m_player->GetPosition(&time);
  EXPECT_NEAR(time.ms, 200u, 5u);
  const auto out = Output();
  // 0.2 s at 44.1 kHz stereo, converted edges aside.
  EXPECT_NEAR(static_cast<double>(CountNear(out, 4000)), 17640.0, 400.0);
  EXPECT_EQ(CountNear(out, 8000), 0u);
}

TEST_F(SdlPlayerTest, StopEndsPlayingAtOnce) {
  ASSERT_NE(m_player->OpenFile(WriteLevelFile("long.wav", 8000, 160000).c_str(), zplay::sfAutodetect), 0);
  m_player->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  m_player->Stop();
  EXPECT_FALSE(Playing());
  m_player->Close();
  EXPECT_LT(CountNear(Output(), 8000), 44100u);
}

// What the process writes to stderr while the call runs.
std::string StderrOf(const std::function<void()>& call) {
  std::fflush(stderr);
  char path[] = "/tmp/zplay_stderr_XXXXXX";
  const int file = mkstemp(path);
  const int kept = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  call();
  std::fflush(stderr);
  dup2(kept, STDERR_FILENO);
  close(kept);
  std::ifstream in(path);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  close(file);
  unlink(path);
  return written;
}

// Without a sound card, ALSA wrote eight "ALSA lib ... Unknown PCM default" lines while SDL
// looked for a device, before the program's own line said so. What failed is the player's error
// text; the probe answers with its result. (Other drivers SDL may try, where their libraries are
// installed, have lines of their own; of them only PulseAudio's comes with SDL here, and it says
// nothing when no sound server runs.)
TEST_F(SdlPlayerTest, LookingForASoundDeviceWritesNoAlsaLines) {
  unsetenv("SDL_AUDIODRIVER");  // SDL's own choice among its drivers, ALSA's too
  const std::string file = WriteLevelFile("a.wav", 8000, 160);
  const std::string written = StderrOf([&] {
    const bool found = zplay::SoundDeviceOpens();
    EXPECT_EQ(m_player->OpenFile(file.c_str(), zplay::sfAutodetect) != 0, found);
  });
  EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
}

}  // namespace
