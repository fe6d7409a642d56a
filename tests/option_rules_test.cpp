// The rules behind the game options, on the state: sudden death closing the field ring by ring,
// its countdown, the pause and mute keys and whose keys they yield to, the volumes, the match's
// winner screens.
#include <gtest/gtest.h>

#include "core/frame.h"
#include "draw/option_overlays.h"
#include "frontend/sound_cues.h"
#include "play/input.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

constexpr uint8_t kWall = 6, kStone = 16;
constexpr uint16_t kKeyP = 'P', kKeyM = 'M', VK_PAUSE = 19;

// Every start cell shut in by walls: without sudden death nobody can reach anybody.
std::vector<uint8_t> WalledStarts() {
  std::vector<uint8_t> level(kCells, 0);
  for (const Cell& s : kStartCells) {
    for (int dc = -1; dc <= 1; ++dc) {
      for (int dr = -1; dr <= 1; ++dr) {
        // Cells are stored column by column (index = column * kRows + row), so this writes the
        // eight neighbours of each start cell and leaves the start cell itself as floor.
        if (dc != 0 || dr != 0) level[(s.c + dc) * kRows + s.r + dr] = kWall;
      }
    }
  }
  return level;
}

struct OptionRules : GameFixture {
  // Answers that a CPU player holds place 2, and counts the questions.
  struct CpuAtTwo : PlaceHolders {
    // Place 2 is index 1. Each call is counted, so the labels test can show that a round without
    // labels or hints never asks.
    std::array<bool, kPlayers> CpuPlaces() override {
      ++asked;
      return {false, true, false, false};
    }
    int asked = 0;
  } cpuAtTwo;

  void SetUp() override {
    // The walled level must be written as Level 1 before the game reaches the menu, so that every
    // round below is played on it.
    dir.Write("Levels/Level1.ptl", WalledStarts());
    StartToMenu();
  }
  // The options are set before MenuActivate and StartRound, because the round's start is where
  // they are read.
  void Round(const GameOptions& options) {
    g().Options = options;
    MenuActivate(g());
    StartRound(g());
  }
  // The countdown to sudden death: the texts in its colour.
  std::vector<DrawCall> Countdown() const {
    std::vector<DrawCall> out;
    for (const DrawCall& d : headless.Drawn("text")) {
      if (d.color == PlayerColor(1)) out.push_back(d);
    }
    return out;
  }
};

TEST_F(OptionRules, SuddenDeathEndsAWalledInRoundRingByRing) {
  // A limit of 0 means no sudden death: even after 120 s the border cell (0, 5) is still empty.
  // With 60 the first check comes 200 ms before the limit, and the next 400 ms cross it.
  for (uint8_t limit : {0, 60}) {
    SCOPED_TRACE(int{limit});
    Round({.TimeLimit = limit});
    Advance(limit == 0 ? 120000 : limit * 1000 - 200);
    EXPECT_EQ(g().GameScreen, scrPlay);
    // Masking with 127 drops the 128 bit, which a stone placed on a floor keeps (see the crate
    // test).
    EXPECT_EQ(g().BlockMap(0, 5) & 127, 0);
    if (limit == 0) continue;
    Advance(400);
    EXPECT_EQ(g().BlockMap(0, 5) & 127, kStone) << "the border ring at the limit";
    EXPECT_EQ(g().BlockMap(1, 5) & 127, 0);
    EXPECT_EQ(g().GameScreen, scrPlay);
    Advance(2000);
    EXPECT_EQ(g().BlockMap(1, 5) & 127, kStone) << "the next ring 2 s later";
    EXPECT_EQ(g().BlockMap(2, 5) & 127, 0);
    // The walls shut every player in, so the second ring kills them all and the round is a draw,
    // winner 0.
    EXPECT_EQ(g().GameScreen, scrWinner) << "every start cell is in the second ring";
    EXPECT_EQ(g().Winner, 0);
    BackToMenu(g());
  }
}

TEST_F(OptionRules, SuddenDeathClosesEveryRingDownToTheLastCell) {
  Round({.TimeLimit = 60});
  g().BlockMap = Grid{};
  // 25 frames a second, so frame 60 * 25 - 1 is the last one before the limit; the next RoundTick
  // closes the border.
  g().RoundFrames = 60 * 25 - 1;
  auto stones = [this] {
    int n = 0;
    for (uint8_t cell : g().BlockMap.bytes) n += (cell & 127) == kStone;
    return n;
  };
  int closed = 0;
  for (int ring = 0; ring < 14; ++ring) {
    SCOPED_TRACE(ring);
    RoundTick(g());
    // Ring r is the edge of a (kColumns - 2r) by (kRows - 2r) rectangle, 2w + 2h - 4 cells with
    // each corner counted once. For example, a 6 by 4 edge has 16 cells.
    closed += 2 * (kColumns - 2 * ring) + 2 * (kRows - 2 * ring) - 4;
    EXPECT_EQ(stones(), closed);
    // 49 more ticks make 50 frames, which is 2 s at 25 frames a second; the next loop's first tick
    // closes the following ring.
    for (int frame = 1; frame < 50; ++frame) RoundTick(g());
    EXPECT_EQ(stones(), closed) << "the next ring only 2 s later";
  }
  // Fourteen rings use up every cell, so the rings shrink to nothing without overlapping or
  // leaving a gap.
  EXPECT_EQ(closed, kCells);
}

TEST_F(OptionRules, AClosingRingKillsWhoStandsThereAndTakesFusesAndFlames) {
  Round({.TimeLimit = 60});
  g().BlockMap = Grid{};
  // The 128 bit survives the ring (the check below expects 128 | kStone), while the crate's low
  // bits are replaced.
  g().BlockMap(0, 3) = 128 | 1;  // a crate on the second floor
  g().FireMap(0, 9) = 200;
  g().FireMap(39, 9) = 12;
  g().FireMap(1, 9) = 200;
  // Player 1 is moved onto the border, while player 2 stays on its start cell inside the first
  // ring; only the first should die.
  g().Players[0].X = 0;  // on the border
  g().Players[0].Y = 20;
  g().RoundFrames = 60 * 25 - 1;
  RoundTick(g());
  EXPECT_EQ(g().BlockMap(0, 3), 128 | kStone) << "the floor stays";
  EXPECT_EQ(g().BlockMap(20, 0), kStone);
  EXPECT_EQ(g().BlockMap(20, 27), kStone);
  EXPECT_EQ(g().BlockMap(39, 14), kStone);
  EXPECT_EQ(g().FireMap(0, 9), 0);
  EXPECT_EQ(g().FireMap(39, 9), 0);
  // (1, 9) lies in the second ring, so its fire is untouched by the first ring.
  EXPECT_EQ(g().FireMap(1, 9), 200);
  EXPECT_TRUE(g().Players[0].Dead);
  EXPECT_FALSE(g().Players[1].Dead);
  RoundTick(g());
  EXPECT_EQ(g().BlockMap(1, 9), 0) << "one ring every 2 s, not every frame";
}

// The countdown has a place of its own, centred over the top of the field: at the right of the
// heading band it ran into the heading's text ("teamPlötzlicher Tod in 7").
TEST_F(OptionRules, TheLastTenSecondsAreCountedDownOverTheField) {
  struct Case {
    uint32_t frames;
    std::vector<std::string> want;
  } cases[] = {
      {0, {}},
      {50 * 25 - 2, {}},
      {50 * 25, {"Sudden death in 10"}},
      {59 * 25 + 1, {"Sudden death in 1"}},
      {60 * 25 - 1, {"Sudden death!"}},  // this frame closes the border
      {80 * 25, {"Sudden death!"}},
  };
  Round({.TimeLimit = 60});
  g().Language = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    g().RoundFrames = c.frames;
    headless.draws.clear();
    FrameTimerTimer(g());
    std::vector<std::string> texts;
    for (const DrawCall& d : Countdown()) {
      texts.push_back(d.text);
      EXPECT_GE(d.y, kFieldTop) << "below the heading band";
      // The check treats each character as 10 px wide. "Sudden death in 10" has 18 characters, so
      // it is 180 px wide and must start at x = 230.
      EXPECT_EQ(d.x + 10 * static_cast<int>(d.text.size()) / 2, 320) << "centred";
    }
    EXPECT_EQ(texts, c.want);
  }
  // Without a time limit the same frame draws no countdown at all.
  g().Options.TimeLimit = 0;
  headless.draws.clear();
  FrameTimerTimer(g());
  EXPECT_TRUE(Countdown().empty());
}

TEST_F(OptionRules, PAndMActOnlyWhereNoPlayersKeysUseThem) {
  struct Case {
    uint16_t key;
    // Player 3 is index 2 in Players. Replacing its first key tests whether a player's own binding
    // wins over P or M.
    uint16_t playersKey;  // one of player 3's keys, 0 for the defaults
    bool paused, muted;
  } cases[] = {
      {kKeyP, 0, true, false},           {VK_PAUSE, 0, true, false}, {kKeyP, kKeyP, false, false},
      {VK_PAUSE, VK_PAUSE, true, false}, {kKeyM, 0, false, true},    {kKeyM, kKeyM, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.playersKey);
    Round({.Pause = 1});
    uint16_t saved = g().Players[2].Keys[0];
    if (c.playersKey) g().Players[2].Keys[0] = c.playersKey;
    headless.sounds.clear();
    FormKeyDown(g(), c.key);
    EXPECT_EQ(g().Paused, c.paused);
    EXPECT_EQ(g().Muted, c.muted);
    // Muting issues sound commands (the volumes test shows which), so a mute is seen as sounds
    // sent and no mute as none.
    EXPECT_EQ(headless.sounds.empty(), !c.muted);
    FormKeyDown(g(), c.key);
    EXPECT_FALSE(g().Paused) << "the same key goes on";
    EXPECT_FALSE(g().Muted);
    // The fixture's game lives across cases, so the key is put back before the next case starts.
    g().Players[2].Keys[0] = saved;
  }
  Round({});
  FormKeyDown(g(), VK_PAUSE);
  EXPECT_FALSE(g().Paused) << "no pause without the option";
}

TEST_F(OptionRules, NobodyWalksOrLaysABombDuringTheDeathBeat) {
  // With two players and the second dead, the round is decided at once and the death beat begins.
  g().LastPlayer = 1;
  Round({.DeathBeat = 1});
  g().BlockMap = Grid{};
  g().Players[1].Dead = true;
  headless.keysDown = {'L', 163};  // player 1's right and bomb
  Advance(1400);
  ASSERT_EQ(g().GameScreen, scrPlay) << "the beat lasts 1.5 s";
  // Keys held during the beat neither move player 1 off its start cell nor light any fire.
  EXPECT_EQ(g().Players[0].X, kStartCells[0].c);
  EXPECT_EQ(g().FireMap, Grid{});
  headless.keysDown.clear();  // a bomb key held on the winner screen confirms
  Advance(200);
  EXPECT_EQ(g().GameScreen, scrWinner);
}

TEST_F(OptionRules, EscapeFromAPausedRoundGivesAMenuThatAnswersTheKeys) {
  Round({.Pause = 1});
  FormKeyDown(g(), kKeyP);
  ASSERT_TRUE(g().Paused);
  FormKeyDown(g(), VK_ESCAPE);
  EXPECT_EQ(g().GameScreen, scrMainMenu);
  headless.keysDown = {VK_DOWN};
  // Holding down for 130 ms moves the menu from item 0 to 1, so the pause left behind does not
  // stop the menu from reading keys.
  Advance(130);
  EXPECT_EQ(g().MenuItem, 1);
}

TEST_F(OptionRules, VolumesScaleMusicAndEffectsAndMuteSilencesBoth) {
  using Commands = std::vector<std::string>;
  const Commands silent = {"Setaudio Musik output volume to 0",
                           "Setaudio Explosion output volume to 0",
                           "Setaudio Step0 output volume to 0", "Setaudio Step1 output volume to 0",
                           "Setaudio Step2 output volume to 0"};
  g().Options = {.Music = 40, .Effects = 70};
  headless.sounds.clear();
  OpenSounds(g());
  Commands want = {"Setaudio Musik output volume to 200", "Setaudio Explosion output volume to 700",
                   "Setaudio Step0 output volume to 700", "Setaudio Step1 output volume to 700",
                   "Setaudio Step2 output volume to 700"};
  // Only the five volume commands are compared: the five commands before them and the last one
  // after them are skipped.
  EXPECT_EQ(Commands(headless.sounds.begin() + 5, headless.sounds.end() - 1), want);
  headless.sounds.clear();
  FormKeyDown(g(), kKeyM);
  EXPECT_EQ(headless.sounds, silent);
  headless.sounds.clear();
  FormKeyDown(g(), kKeyM);
  EXPECT_EQ(headless.sounds, want);
  // Effects is left at 0, so no effect volume is set: five commands, one music volume and the last
  // make 7.
  g().Options = {.Music = 0};
  headless.sounds.clear();
  OpenSounds(g());
  EXPECT_EQ(headless.sounds[5], "Setaudio Musik output volume to 0");
  EXPECT_EQ(headless.sounds.size(), 7u) << "the effects keep their full volume";
}

TEST_F(OptionRules, AMatchCountsARoundForItsWinnerAndADrawForNobody) {
  struct Case {
    std::array<bool, kPlayers> dead;
    uint8_t winner;
    std::array<uint8_t, kPlayers> wins;
  } cases[] = {
      {{true, false, true, true}, 2, {0, 1, 0, 0}},
      {{true, true, true, true}, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.winner});
    g().LastPlayer = 3;
    Round({.Match = 3});
    // Dead flags decide the round on the next frame. Winner is one-based, so a survivor at index 1
    // is winner 2 and adds to Wins[1], while a draw adds to nobody.
    for (int i = 0; i < kPlayers; ++i) g().Players[i].Dead = c.dead[i];
    FrameTimerTimer(g());
    ASSERT_EQ(g().GameScreen, scrWinner);
    EXPECT_EQ(g().Winner, c.winner);
    EXPECT_EQ(g().Wins, c.wins);
    // Going back to the menu lets the next case start a fresh round with the tally reset.
    BackToMenu(g());
  }
}

TEST_F(OptionRules, MatchWinnerScreenShowsTheRoundTheWinnerAndTheTally) {
  Round({.Match = 3});
  g().Language = 1;
  g().Wins = {1, 3, 0, 2};
  g().Round = 6;
  g().Winner = 2;
  g().GameScreen = scrWinner;
  // Only player 2 is alive, which matches Winner = 2 as the winner screen draws it.
  for (int i = 0; i < kPlayers; ++i) g().Players[i].Dead = i != 1;
  headless.draws.clear();
  FrameTimerTimer(g());
  std::vector<std::pair<std::string, Color>> texts;
  for (const DrawCall& d : headless.Drawn("text")) texts.push_back({d.text, d.color});
  const std::vector<std::pair<std::string, Color>> want = {
      {"Round 6", kWhite},       {"Player 2", PlayerColor(1)}, {"wins the match!", kWhite},
      {"1 / 3", PlayerColor(0)}, {"3 / 3", PlayerColor(1)},    {"0 / 3", PlayerColor(2)},
      {"2 / 3", PlayerColor(3)}, {"Enter: new match", kWhite}};
  EXPECT_EQ(texts, want);
  std::vector<int> figures;
  for (const DrawCall& d : headless.Drawn("pattern")) {
    if (d.image == "Blocks") figures.push_back(d.pattern);
  }
  EXPECT_EQ(figures, (std::vector<int>{12, 0, 12, 24, 36}));
}

// The winner screen's hints name CPU players as such: with hints on, as with the labels, the
// round's start asks which places CPU players hold; with neither it asks nothing.
TEST_F(OptionRules, HintsReadWhichPlacesCpusHold) {
  // The game reads which places CPU players hold through this pointer, so cpuAtTwo's answer
  // becomes g().CpuPlaces whenever it is asked.
  g().placeHolders = &cpuAtTwo;
  for (uint8_t hints : {0, 1}) {
    SCOPED_TRACE(int{hints});
    Round({.Hints = hints});
    EXPECT_EQ(g().CpuPlaces, (std::array<bool, kPlayers>{false, hints != 0, false, false}));
  }
}

TEST_F(OptionRules, LabelsTagEveryFigureForTwoSecondsAndMarkThePersons) {
  g().placeHolders = &cpuAtTwo;
  for (uint8_t labels : {0, 1}) {
    SCOPED_TRACE(int{labels});
    Round({.Labels = labels});
    std::vector<std::pair<std::string, int>> tags;
    std::vector<std::pair<int, Color>> marks;
    // Texts drawn below y 0 count as figure tags with their x; every rect is taken as a person's
    // mark.
    auto look = [&] {
      tags.clear();
      marks.clear();
      headless.draws.clear();
      FrameTimerTimer(g());
      for (const DrawCall& d : headless.Drawn("text")) {
        if (d.y > 0) tags.push_back({d.text, d.x});
      }
      for (const DrawCall& d : headless.Drawn("rect")) marks.push_back({d.x, d.color});
    };
    look();
    // Place 2 holds a CPU player, so it has a tag ("2 CPU") but no mark.
    const std::vector<std::pair<int, Color>> persons = {
        {17, PlayerColor(0)}, {17, PlayerColor(2)}, {609, PlayerColor(3)}};
    if (labels == 0) {
      EXPECT_TRUE(tags.empty());
      EXPECT_TRUE(marks.empty());
      EXPECT_EQ(g().CpuPlaces, (std::array<bool, kPlayers>{}));
      // Labels 0 is the first pass, so the count still shows no call at all.
      EXPECT_EQ(cpuAtTwo.asked, 0) << "who holds the places, not even asked";
      continue;
    }
    EXPECT_EQ(tags, (std::vector<std::pair<std::string, int>>{
                        {"1", 19}, {"2 CPU", 591}, {"3", 19}, {"4", 611}}));
    EXPECT_EQ(marks, persons);
    // The tags still show at frame 48 and are gone at 49, while the marks on the persons stay.
    g().RoundFrames = 48;
    look();
    EXPECT_EQ(tags.size(), 4u) << "on until 2 s";
    g().RoundFrames = 49;
    look();
    EXPECT_TRUE(tags.empty()) << "2 s on";
    EXPECT_EQ(marks, persons);
    g().Players[0].Dead = true;
    look();
    // A dead figure loses its mark, leaving players 3 and 4.
    EXPECT_EQ(marks.size(), 2u) << "no mark on a gravestone";
  }
}

}  // namespace
}  // namespace tillo::test
