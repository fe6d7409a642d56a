/*
 * Checks the sound commands the game sends, as recorded by the headless fixture in
 * headless.sounds, without any real audio. Game events are first gathered as Cues by play code
 * such as Explode or NextStepSound, and PlayCues then turns them into command strings, so each
 * test clears the record, runs one action, and compares the exact list. Starting the game opens
 * every sound and loops the music, destroying the form closes them all, and step sounds rotate so
 * that none plays twice in a row.
 */
#include "frontend/sound_cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "play/bombs.h"
#include "play/movement.h"
#include "test_support.h"

namespace tillo::test {
namespace {

using SoundCues = GameFixture;
using Commands = std::vector<std::string>;

TEST_F(SoundCues, StartOpensAllSoundsThenLoopsTheMusic) {
  Create();
  EXPECT_TRUE(headless.sounds.empty()) << "nothing plays in the settings window";
  Button1Click(g());
  EXPECT_EQ(headless.sounds, (Commands{
                                 "OPEN Sound/Musik.mp3 ALIAS Musik",
                                 "OPEN Sound/Explosion.mp3 ALIAS Explosion",
                                 "OPEN Sound/Step0.mp3 ALIAS Step0",
                                 "OPEN Sound/Step1.mp3 ALIAS Step1",
                                 "OPEN Sound/Step2.mp3 ALIAS Step2",
                                 "Setaudio Musik output volume to 500",
                                 "Play Musik from 0 repeat",
                             }));
}

TEST_F(SoundCues, DestroyClosesAllSounds) {
  Start();
  headless.sounds.clear();
  FormDestroy(g());
  EXPECT_EQ(headless.sounds, (Commands{"Close Musik", "Close Explosion", "Close Step0",
                                       "Close Step1", "Close Step2"}));
}

TEST_F(SoundCues, EachExplosionPlaysTheExplosionOnce) {
  // The chained bomb must add its own cue, so two plays show one cue per explosion rather than one
  // per call to Explode.
  g().FireMap(10, 10) = 120;  // a burning fuse in the first one's row: set off in a chain
  g().FireMap(5, 10) = kIgnition;
  Cues cues;
  Explode(g(), cues, 5, 10);
  PlayCues(g(), cues);
  EXPECT_EQ(headless.sounds, (Commands{"Play Explosion from 0", "Play Explosion from 0"}));

  headless.sounds.clear();
  cues.Clear();
  g().FireMap(20, 20) = 120;  // not ignited: no explosion, no sound
  Explode(g(), cues, 20, 20);
  PlayCues(g(), cues);
  EXPECT_TRUE(headless.sounds.empty());
}

TEST_F(SoundCues, FirstStepOfARoundStopsStep0AndPlaysAnother) {
  // Several seeds are tried because one seed could hide a draw that repeats Step0.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    g().Random.Seed(seed);
    // Starting from Step0 fixes the expected "Stop Step0" and leaves only Step1 or Step2 as a
    // valid successor.
    g().StepSound = 0;
    headless.sounds.clear();
    Cues cues;
    NextStepSound(g(), cues);
    PlayCues(g(), cues);
    ASSERT_EQ(headless.sounds.size(), 2u);
    EXPECT_EQ(headless.sounds[0], "Stop Step0");
    EXPECT_TRUE(headless.sounds[1] == "Play Step1 from 0" ||
                headless.sounds[1] == "Play Step2 from 0")
        << headless.sounds[1];
  }
}

TEST_F(SoundCues, StepsNeverRepeatAndUseAllThree) {
  g().Random.Seed(12345);
  g().StepSound = 0;
  std::string playing = "0";
  std::set<std::string> used;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    headless.sounds.clear();
    Cues cues;
    NextStepSound(g(), cues);
    PlayCues(g(), cues);
    ASSERT_EQ(headless.sounds.size(), 2u);
    EXPECT_EQ(headless.sounds[0], "Stop Step" + playing);
    const std::string& play = headless.sounds[1];
    // "Play Step" is 9 characters, one digit follows, and " from 0" adds 7, giving 17, so
    // substr(9, 1) below is that digit.
    ASSERT_TRUE(play.starts_with("Play Step") && play.ends_with(" from 0") && play.size() == 17)
        << play;
    std::string next = play.substr(9, 1);
    ASSERT_TRUE(next == "0" || next == "1" || next == "2") << play;
    EXPECT_NE(next, playing);
    EXPECT_EQ(std::to_string(g().StepSound), next);
    used.insert(next);
    playing = next;
  }
  // Over 300 draws, each of the three step sounds must turn up at least once.
  EXPECT_EQ(used.size(), 3u);
}

}  // namespace
}  // namespace tillo::test
