// The power-up rules: starting limits, picking up, flames that burn power-ups and end at the
// figure's reach, what broken crates leave, bombs at a time, and kicked bombs sliding.
#include "play/power_ups.h"

#include <functional>

#include "draw/overlays.h"
#include "draw/playfield.h"
#include "frontend/sound_cues.h"
#include "play/bombs.h"
#include "play/explosion.h"
#include "play/movement.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

// A round on an empty field of two players; made by hand where a test compares rule sets.
struct PowerUps : GameFixture {
  // The rules are set before StartRound, because the round start gives each figure its starting
  // limits under the rules in force. Level 1 is an empty field, and LastPlayer 1 lets players 0
  // and 1 take part. The sounds of the start are cleared so that a test counts only its own cues.
  explicit PowerUps(uint8_t rules = kRulesPowerUps) {
    dir.Write("Levels/Level1.ptl", FilledLevel(0));
    StartToMenu();
    g().LastPlayer = 1;
    g().Options.Rules = rules;
    StartRound(g());
    headless.sounds.clear();
  }
  TPlayer& P(int i) { return g().Players[i]; }
  void Place(int i, int c, int r) {
    P(i).X = static_cast<uint8_t>(c);
    P(i).Y = static_cast<uint8_t>(r);
  }
  // One movement step. MoveFigures collects its cues and PlayCues plays them, so pick-ups and
  // other cues of this step reach headless.sounds.
  void Update() {
    Cues cues;
    MoveFigures(g(), cues);
    PlayCues(g(), cues);
  }
  // Each CountDown gets a fresh Cues that is dropped unplayed. The kick test relies on each call
  // lowering a burning fuse by kFireDrop, so n calls lower it by n * kFireDrop.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Cues cues;
      CountDown(g(), cues);
    }
  }
  // A bomb of player `owner` (1..4) going off now at (c, r).
  void Blow(int c, int r, uint8_t owner) {
    // Explode takes the flame reach from player owner - 1: the flame test sets P(0).FlameReach and
    // blows with owner 1.
    g().FireMap(c, r) = kIgnition;
    g().FireOwner(c, r) = owner;
    Explode(g(), cues, static_cast<uint8_t>(c), static_cast<uint8_t>(r));
  }
  // The fixture is also built by hand, as in PowerUps f(rules), and a gtest Test can only be
  // instantiated once its pure virtual TestBody has a body.
  void TestBody() override {}
  // It gathers the cues of every Blow and is never cleared or played.
  Cues cues;
};

// A limit of 0 means no limit for bombs and for flames, as the later cases show. So the classic
// rules leave every figure unbounded, and the power-up rules start each figure at 1 bomb and a
// reach of 2, with no kick under either.
TEST(PowerUpRules, FiguresStartSmallOnlyWithPowerUps) {
  struct Case {
    uint8_t rules, bombs, reach;
  } cases[] = {{0, 0, 0}, {kRulesPowerUps, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rules " << int{c.rules});
    // TEST_F cannot pass the rules to the constructor, so each rule set gets a fixture of its own.
    PowerUps f(c.rules);
    for (int i = 0; i <= 1; ++i) {
      EXPECT_EQ(f.P(i).BombLimit, c.bombs);
      EXPECT_EQ(f.P(i).FlameReach, c.reach);
      EXPECT_FALSE(f.P(i).Kick);
    }
  }
}

// Each case puts a power-up one cell to the right of the figure and walks onto it in one step. An
// extra bomb adds 1 to the bomb limit up to kMostBombs, and a longer flame adds 1 to the reach up
// to kLongestReach. A full flame sets the reach to 0 (no limit), which a later longer flame leaves
// alone. Every pick-up empties the cell and sounds exactly once.
TEST_F(PowerUps, SteppingOnAPowerUpTakesItUpToTheLimits) {
  struct Case {
    PowerUp kind;
    uint8_t bombs, reach;  // before
    uint8_t bombsAfter, reachAfter;
    bool kickAfter;
  } cases[] = {
      {kExtraBomb, 1, 2, 2, 2, false},   {kExtraBomb, kMostBombs, 2, kMostBombs, 2, false},
      {kLongerFlame, 1, 2, 1, 3, false}, {kLongerFlame, 1, kLongestReach, 1, kLongestReach, false},
      {kLongerFlame, 1, 0, 1, 0, false},  // after a full flame a longer one adds nothing
      {kFullFlame, 1, 3, 1, 0, false},   {kKick, 1, 2, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "power-up " << int{c.kind} << ", bombs " << int{c.bombs}
                                    << ", reach " << int{c.reach});
    // All cases share one fixture, and the last case left the figure on (11, 10), so the position,
    // limits and kick are all set again.
    Place(0, 10, 10);
    P(0).BombLimit = c.bombs;
    P(0).FlameReach = c.reach;
    P(0).Kick = false;
    g().PowerUps(11, 10) = c.kind;
    // Cleared per case, so the count below sees exactly this pick-up's sound.
    headless.sounds.clear();
    P(0).WantRight = true;
    Update();
    EXPECT_EQ(P(0).X, 11);
    EXPECT_EQ(P(0).BombLimit, c.bombsAfter);
    EXPECT_EQ(P(0).FlameReach, c.reachAfter);
    EXPECT_EQ(P(0).Kick, c.kickAfter);
    EXPECT_EQ(g().PowerUps(11, 10), kNoPowerUp);
    EXPECT_EQ(std::count(headless.sounds.begin(), headless.sounds.end(), "Play PickUp from 0"), 1);
  }
}

// Player 1's flame of 2 cells from (20, 14) to the right.
TEST_F(PowerUps, AFlameEndsAtItsReachAndBurnsPowerUpsOnItsWay) {
  // lit holds the FireMap values expected 1, 2 and 3 cells to the right, where 0 means unlit. With
  // a reach of 2 only the first two cells light. A crate at distance 2 stops the flame there and
  // breaks, leaving only distance 1 lit. A crate at distance 3 lies beyond the reach and stays.
  // Reach 0 lights all three cells.
  struct Case {
    const char* what;
    uint8_t reach;
    int crateAt;  // cells right of the bomb, 0: none
    std::vector<int> lit;
    bool crateBroken;
  } cases[] = {
      {"two cells", 2, 0, {46, 44, 0}, false},
      {"a crate just past the reach stays", 2, 3, {46, 44, 0}, false},
      {"a crate at the reach breaks", 2, 2, {44, 0, 0}, true},
      {"no limit runs on", 0, 0, {46, 46, 46}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from empty grids, and every cell to the right gets a power-up, so that a
    // lit cell shows whether the flame burned what lay on it.
    g().FireMap = g().FireOwner = g().PowerUps = Grid{};
    g().BlockMap = Grid{};
    for (int d = 1; d <= 3; ++d) g().PowerUps(20 + d, 14) = kExtraBomb;
    if (c.crateAt) {
      g().BlockMap(20 + c.crateAt, 14) = kCrate;
      g().PowerUps(20 + c.crateAt, 14) = kNoPowerUp;
    }
    P(0).FlameReach = c.reach;
    Blow(20, 14, 1);
    for (int d = 1; d <= 3; ++d) {
      EXPECT_EQ(g().FireMap(20 + d, 14), c.lit[d - 1]) << "cell (" << 20 + d << ", 14)";
      // The crate's cell was given no power-up, and a broken crate may leave one, so the burn
      // check would say nothing about that cell.
      if (d == c.crateAt) continue;
      EXPECT_EQ(g().PowerUps(20 + d, 14) == kNoPowerUp, c.lit[d - 1] != 0)
          << "power-up at (" << 20 + d << ", 14)";
    }
    if (c.crateAt) {
      EXPECT_EQ(g().BlockMap(20 + c.crateAt, 14) == 0, c.crateBroken);
    }
  }
}

// Three cells away from (20, 14) in each of the four directions, so a flame with no reach limit
// meets all four crates.
constexpr std::pair<int, int> kCrates[] = {{17, 14}, {23, 14}, {20, 11}, {20, 17}};

// Over 100 blasts the four crates give 400 samples. More than 200 and fewer than 320 of them must
// leave nothing, every kind from kExtraBomb to kKick must turn up, and full flames must be rarer
// than extra bombs and longer flames. Under the classic rules no crate leaves anything, and the
// random generator is not advanced at all.
TEST(PowerUpRules, BrokenCratesLeaveAboutOneInThreeOfEveryKindOnlyWithPowerUps) {
  for (uint8_t rules : {uint8_t{0}, kRulesPowerUps}) {
    SCOPED_TRACE(testing::Message() << "rules " << int{rules});
    PowerUps f(rules);
    std::array<int, kPowerUpKinds + 1> left{};
    // A copy of the generator's state, to prove that the classic rules draw no numbers.
    const Pcg32 before = f.g().Random;
    int crates = 0;
    for (int round = 0; round < 100; ++round) {
      // A crate at the end of each arm of a bomb in the middle.
      f.g().FireMap = f.g().PowerUps = Grid{};
      f.g().BlockMap = Grid{};
      for (auto [c, r] : kCrates) f.g().BlockMap(c, r) = kCrate;
      // The power-up rules start the reach at 2, which would not get to crates 3 cells away. Reach
      // 0 lifts the limit.
      f.P(0).FlameReach = 0;
      f.Blow(20, 14, 1);
      for (auto [c, r] : kCrates) {
        ASSERT_EQ(f.g().BlockMap(c, r), 0);
        ++left[f.g().PowerUps(c, r)];
        ++crates;
      }
      int onCrates = 0, onField = 0;
      for (auto [c, r] : kCrates) onCrates += f.g().PowerUps(c, r) != kNoPowerUp;
      // The whole grid is scanned, so a power-up dropped anywhere other than a crate's cell breaks
      // the equality.
      for (uint8_t kind : f.g().PowerUps.bytes) onField += kind != kNoPowerUp;
      ASSERT_EQ(onField, onCrates) << "a power-up lies only where a crate was";
    }
    if (rules == 0) {
      EXPECT_EQ(left[kNoPowerUp], crates);
      EXPECT_EQ(f.g().Random, before) << "the classic rules draw nothing";
      continue;
    }
    EXPECT_GT(left[kNoPowerUp], crates / 2);
    EXPECT_LT(left[kNoPowerUp], crates * 4 / 5);
    for (int kind = kExtraBomb; kind <= kKick; ++kind) EXPECT_GT(left[kind], 0) << "kind " << kind;
    EXPECT_LT(left[kFullFlame], left[kExtraBomb]);
    EXPECT_LT(left[kFullFlame], left[kLongerFlame]);
  }
}

// Fuses of the listed owners burn in column 30, and a flame owned by player 1 burns at (31, 5). A
// figure lays a bomb on its own cell only while fewer of its own fuses burn than its limit, and a
// limit of 0 always lets it lay. A laid bomb gets kFreshFuse and the owner number 1 for player 0.
TEST_F(PowerUps, AFigureLaysNoMoreBombsThanItsLimit) {
  struct Case {
    const char* what;
    uint8_t limit;
    std::vector<uint8_t> owners;  // of the fuses already burning
    bool lays;
  } cases[] = {
      {"none burning", 1, {}, true},
      {"one of its own at a limit of one", 1, {1}, false},
      {"one of its own at a limit of two", 2, {1}, true},
      {"two of its own at a limit of two", 2, {1, 1}, false},
      {"another's do not count", 1, {2, 2}, true},
      {"no limit", 0, {1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g().FireMap = g().FireOwner = Grid{};
    for (size_t k = 0; k < c.owners.size(); ++k) {
      // One drop below fresh, so the fuse counts as burning, and (10, 10) alone can hold
      // kFreshFuse once a bomb is laid.
      g().FireMap(30, 5 + int(k)) = kFreshFuse - kFireDrop;
      g().FireOwner(30, 5 + int(k)) = c.owners[k];
    }
    g().FireMap(31, 5) = 30;  // a flame counts for nobody
    g().FireOwner(31, 5) = 1;
    Place(0, 10, 10);
    P(0).BombLimit = c.limit;
    P(0).WantBomb = true;
    Update();
    EXPECT_EQ(g().FireMap(10, 10), c.lays ? kFreshFuse : 0);
    EXPECT_EQ(g().FireOwner(10, 10), c.lays ? 1 : 0);
  }
}

// Player 1 at (20, 5) with kick walks right into player 2's bomb at (21, 5); what lies at
// (25, 5) stops the bomb on the cell before it.
TEST_F(PowerUps, AKickedBombSlidesUntilSomethingStopsIt) {
  // The kicker stays put and the bomb slides right, coming to rest just before whatever lies at
  // column 25: a wall, a crate, a figure living or dead, a bomb, a flame or a power-up. With
  // nothing there it slides to the last column.
  struct Case {
    const char* what;
    std::function<void(PowerUps&)> obstacle;
    int restsAt;  // column
  } cases[] = {
      {"a wall", [](PowerUps& f) { f.g().BlockMap(25, 5) = 17; }, 24},
      {"a crate", [](PowerUps& f) { f.g().BlockMap(25, 5) = kCrate; }, 24},
      {"a figure", [](PowerUps& f) { f.Place(1, 25, 5); }, 24},
      {"a dead figure", [](PowerUps& f) { f.Place(1, 25, 5), f.P(1).Dead = true; }, 24},
      {"another bomb", [](PowerUps& f) { f.g().FireMap(25, 5) = kFreshFuse; }, 24},
      {"a flame", [](PowerUps& f) { f.g().FireMap(25, 5) = 40; }, 24},
      {"a power-up", [](PowerUps& f) { f.g().PowerUps(25, 5) = kKick; }, 24},
      {"the border", [](PowerUps&) {}, kColumns - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dead-figure case leaves player 2 dead and at (25, 5). So every case revives it and parks
    // it at (30, 20), off the bomb's row, before the obstacle may put it back.
    g().FireMap = g().FireOwner = g().PowerUps = g().Slides = Grid{};
    g().BlockMap = Grid{};
    P(1).Dead = false;
    Place(1, 30, 20);
    c.obstacle(*this);
    Place(0, 20, 5);
    P(0).Kick = true;
    g().FireMap(21, 5) = kFreshFuse;
    g().FireOwner(21, 5) = 2;
    P(0).WantRight = true;
    Update();
    EXPECT_EQ(P(0).X, 20) << "the kicker stays";
    constexpr int kTicks = 20;  // longer than any slide here, shorter than the fuse
    Tick(kTicks);
    // Exactly one column may hold player 2's fuse, so the bomb has moved rather than been copied.
    for (int col = 21; col < kColumns; ++col) {
      EXPECT_EQ(g().FireOwner(col, 5) == 2 && IsFuse(g().FireMap(col, 5)), col == c.restsAt)
          << "column " << col;
    }
    // The fuse kept burning while it slid: after 20 CountDowns it stands 20 drops below fresh.
    EXPECT_EQ(g().FireMap(c.restsAt, 5), kFreshFuse - kTicks * kFireDrop);
    EXPECT_EQ(g().Slides(c.restsAt, 5), 0) << "it has stopped";
  }
}

// Without kick, or with no room behind the bomb, a figure walks onto a bomb as in the classic
// rules, and the bomb stays.
TEST_F(PowerUps, AFigureWithoutKickOrRoomWalksOntoTheBomb) {
  // With no kick, or with a wall at (7, 5) right behind the bomb at (6, 5), the step still takes
  // the figure to column 6. The bomb keeps burning where it was and gets no slide over the next 3
  // ticks.
  struct Case {
    const char* what;
    bool kick;
    bool wallBehind;
  } cases[] = {{"no kick", false, false}, {"a wall right behind", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g().FireMap = g().Slides = Grid{};
    g().BlockMap = Grid{};
    if (c.wallBehind) g().BlockMap(7, 5) = 17;
    Place(0, 5, 5);
    P(0).Kick = c.kick;
    g().FireMap(6, 5) = kFreshFuse;
    P(0).WantRight = true;
    Update();
    EXPECT_EQ(P(0).X, 6) << "it stands on the bomb";
    Tick(3);
    EXPECT_TRUE(IsFuse(g().FireMap(6, 5)));
    EXPECT_EQ(g().Slides(6, 5), 0);
  }
}

// The heading band: each living player's figure, bombs and flame length in its colour, the
// kick once it has it; the classic heading text without power-ups.
TEST_F(PowerUps, TheHeadingBandShowsEachLivingPlayersBombsAndFlame) {
  // Under the power-up rules each living player adds two texts, its bomb limit and then its reach,
  // and a reach of 0 is shown as "max". Player 0 gives "3", "max" and player 1 gives "1", "2"; a
  // dead player gives none. Only player 0 has the kick, so one kick icon is drawn. The classic
  // rules draw a single heading text and no icon.
  struct Case {
    uint8_t rules;
    bool secondDead;
    std::vector<std::string> texts;
    int kickIcons;
  } cases[] = {
      {kRulesPowerUps, false, {"3", "max", "1", "2"}, 1},
      {kRulesPowerUps, true, {"3", "max"}, 1},
      {0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "rules " << int{c.rules} << ", second dead " << c.secondDead);
    // The round began under kRulesPowerUps; DrawPlayTop reads the rules when it draws, so changing
    // them here is enough.
    g().Options.Rules = c.rules;
    P(0).BombLimit = 3;
    P(0).FlameReach = 0;
    P(0).Kick = true;
    P(1).BombLimit = 1;
    P(1).FlameReach = 2;
    P(1).Kick = false;
    P(1).Dead = c.secondDead;
    headless.draws.clear();
    DrawPlayTop(g(), g().screen);
    std::vector<std::string> texts;
    for (const DrawCall& d : headless.Drawn("text")) texts.push_back(d.text);
    if (c.rules == 0) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find("Tillo"), std::string::npos) << texts[0];
    } else {
      EXPECT_EQ(texts, c.texts);
    }
    int kicks = 0;
    for (const DrawCall& d : headless.Drawn("pattern"))
      kicks += d.pattern == kFirstPowerUpPattern + kKick - 1;
    EXPECT_EQ(kicks, c.kickIcons);
  }
}

}  // namespace
}  // namespace tillo::test
