/*
 * Drives CPlayer end to end against fake players, whose recorded events on the shared stage show
 * what was opened, played and closed. Each test sets how long a file lasts, puts items and then
 * waits for events, because playing runs on CPlayer's own threads. The fixture gives each test a
 * cleared stage, its own log folder and a new player. Log texts are checked where the events alone
 * do not show the order or the reason.
 */
#include "../wavelane/player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "fake_zplay.h"

namespace {

namespace fs = std::filesystem;

// The zeroed item keeps both names terminated. An empty second_file means that no second player
// run is started.
WaveItem Item(int level, const char* main_file, const char* second_file = "", int volume = 100) {
  WaveItem item{};
  item.TextLevel = level;
  std::strcpy(item.mainFile, main_file);
  std::strcpy(item.secondFile, second_file);
  item.volume = volume;
  return item;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    m_folder = fs::temp_directory_path() / ("player_test_" + std::to_string(getpid()));
    g_wavelaneLog.SetLogPath((m_folder / "log" / "Wavelane.log").string());
    // Clear the stage before building the player, whose constructor already asks the factory for
    // two players.
    stage().Reset();
    m_player = std::make_unique<CPlayer>(&CreateFakeZPlay);
  }
  void TearDown() override {
    // Destroy the player first: its release still writes to the log in this folder.
    m_player.reset();
    fs::remove_all(m_folder);
  }

  static FakeStage& stage() { return FakeStage::Get(); }

  // Waits, bounded, for an event of the fake players.
  static bool WaitFor(const std::string& event, int count = 1) {
    // At most 600 waits of 5 ms, about 3 seconds. Counts run from the last reset, so waiting for a
    // second close includes the first one.
    for (int i = 0; i < 600 && stage().Count(event) < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return stage().Count(event) >= count;
  }

  std::string LogText() const {
    // Read whatever files are there, since the log's name carries the date.
    std::stringstream text;
    for (const auto& entry : fs::directory_iterator(m_folder / "log")) text << std::ifstream(entry.path()).rdbuf();
    return text.str();
  }

  fs::path m_folder;
  std::unique_ptr<CPlayer> m_player;
};

// The last item's thread has found the queue empty and is closing the main
// player when the next item comes: the item must play, not wait for ever.
TEST_F(PlayerTest, ItemPutWhileTheLastOneEndsStillPlays) {
  stage().SetPolls("a", 1);
  stage().SetPolls("b", 1);
  stage().HoldMainClose();
  m_player->PutWaveFile(Item(2, "a"));
  ASSERT_TRUE(stage().WaitUntilCloseIsHeld());
  std::thread caller([this] { m_player->PutWaveFile(Item(2, "b")); });
  // Gives the caller time to reach the turn lock, which the ending thread holds while its close is
  // held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stage().Let();
  caller.join();
  EXPECT_TRUE(WaitFor("main open b"));
  EXPECT_TRUE(WaitFor("main close", 2));
}

TEST_F(PlayerTest, SecondFileRunsAgainUntilTheMainFileEndsOneRunAtATime) {
  // At one poll per 40 ms the main file lasts about 600 ms and a second run about 80 ms, which
  // leaves room for at least three runs.
  stage().SetPolls("m", 15);
  stage().SetPolls("s", 2);
  m_player->PutWaveFile(Item(2, "m", "s", 60));
  ASSERT_TRUE(WaitFor("main close"));
  EXPECT_TRUE(stage().Saw("main volume 60/60"));
  EXPECT_GE(stage().Count("second open s"), 3);
  std::string last;
  for (const auto& event : stage().Events()) {
    if (event.rfind("second open", 0) == 0) {
      EXPECT_NE(last, "open") << "a run opened over a running one";
      last = "open";
    }
    if (event == "second close") last = "close";
  }
  // The second run is joined before the main player closes, so its close is already recorded here.
  EXPECT_EQ(last, "close");
}

TEST_F(PlayerTest, FilesThatCannotBeOpenedAreLoggedAndTheQueueGoesOn) {
  stage().SetPolls("a", 5);
  stage().SetPolls("c", 1);
  stage().SetPolls("d", 1);
  m_player->PutWaveFile(Item(2, "a", "missing_s"));
  m_player->PutWaveFile(Item(3, "missing_m"));
  m_player->PutWaveFile(Item(2, "c"));
  ASSERT_TRUE(WaitFor("main open c"));
  // An item that fails to open closes nothing. The main player closes when the queue is empty, so
  // this is the first close and the one after "d" is the second.
  ASSERT_TRUE(WaitFor("main close"));
  EXPECT_EQ(stage().Count("second open missing_s"), 1);  // not tried again for the same item
  m_player->PutWaveFile(Item(2, "d"));
  EXPECT_TRUE(WaitFor("main close", 2));
  const std::string log = LogText();
  EXPECT_NE(log.find("missing_s OpenFile fail,error=no such file"), std::string::npos);
  EXPECT_NE(log.find("missing_m OpenFile fail,error=no such file"), std::string::npos);
  EXPECT_NE(log.find("fn:missing_m play over"), std::string::npos);
  EXPECT_LT(log.find("fn:missing_m play over"), log.find("fn:c play begin"));
}

TEST_F(PlayerTest, CurStopEndsTheItemAndTheNextFollowsAtItsOwnVolume) {
  m_player->CurStop();  // nothing plays: nothing changes
  m_player->PutWaveFile(Item(2, "x", "", 40));
  ASSERT_TRUE(WaitFor("main play"));
  m_player->SetVolume(70);
  EXPECT_TRUE(stage().Saw("main volume 70/70"));
  stage().SetPolls("y", 1);
  m_player->PutWaveFile(Item(3, "y", "", 20));
  // Longer than two 40 ms polls: "y" would have opened by now if it did not wait its turn.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(stage().Saw("main open y"));
  m_player->CurStop();
  EXPECT_TRUE(WaitFor("main open y"));
  EXPECT_TRUE(WaitFor("main volume 20/20"));
}

TEST_F(PlayerTest, ReleaseEndsThePlayingItemAndDropsTheQueued) {
  m_player->PutWaveFile(Item(2, "x", "s"));
  m_player->PutWaveFile(Item(2, "y"));
  m_player->PutWaveFile(Item(3, "z"));
  ASSERT_TRUE(WaitFor("main play"));
  // The destructor joins the playing threads, so no open can follow the checks below.
  m_player.reset();
  EXPECT_FALSE(stage().Saw("main open y"));
  EXPECT_FALSE(stage().Saw("main open z"));
  EXPECT_NE(LogText().find("--------------------------------------"), std::string::npos);
}

}  // namespace
