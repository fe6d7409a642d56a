// CPU players: the bot's reading of fuses against the game's own countdown, escaping flames on
// small fields, the hard bot's care for ways others can cut off and its cutting off of theirs,
// tiring, a walled-in start, fresh bots at every round of a session, the keys and joysticks of
// a CPU player, the choice on the set-up and in tillo.ini, and a round of bots replayed from its
// journal without them.
#include <gtest/gtest.h>

#include <functional>

#include "app/machine.h"
#include "bots/variant_play.h"
#include "core/frame.h"
#include "frontend/options_file.h"
#include "journal/replayer.h"
#include "play/bombs.h"
#include "play/explosion.h"
#include "play/input.h"
#include "play/movement.h"
#include "play/power_ups.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

constexpr uint8_t kWall = 6;

// A level from a picture: '#' wall, 'x' crate, '.' floor. The picture sits in the top-left
// corner; everything outside it is wall.
std::vector<uint8_t> LevelFrom(const std::vector<std::string>& rows) {
  std::vector<uint8_t> level(kCells, kWall);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      char ch = rows[r][c];
      level[c * kRows + r] = ch == '.' ? 0 : ch == 'x' ? kCrate : kWall;
    }
  }
  return level;
}

// The game behind a CPU-player layer on the headless platform; events go through the layer.
struct CpuGame {
  CpuGame() { headless.programFolder = dir.path(); }
  void Advance(uint64_t ms) { headless.Advance(cpus, ms); }
  // A round of `players` on `level`, CPU players as chosen before.
  void StartRoundOn(const std::vector<uint8_t>& level, int players) {
    dir.Write("Levels/Level1.ptl", level);
    FormCreate(game);
    Button1Click(game);
    Advance(6000);
    game.LastPlayer = static_cast<uint8_t>(players - 1);
    game.LevelNumber = 1;
    game.GameScreen = scrRoundSetup;
    StartRound(game);
  }
  void Place(int player, int c, int r) {
    game.Players[player].X = static_cast<uint8_t>(c);
    game.Players[player].Y = static_cast<uint8_t>(r);
  }

  TempDir dir;
  HeadlessPlatform headless;
  Machine machine{headless.platform(), {.cpuSeed = 7, .journal = false}};
  CpuPlayers& cpus = machine.cpus();
  Game& game = machine.game();
};

struct CpuFixture : ::testing::Test, CpuGame {
  // The labels written by the figures of the round set-up in the next frame (the set-up's own
  // texts are larger).
  std::vector<DrawCall> SetupLabelDraws() {
    headless.draws.clear();
    Advance(40);
    std::vector<DrawCall> labels;
    for (const DrawCall& d : headless.Drawn("text")) {
      if (d.fontSize == kLabelPoints) labels.push_back(d);
    }
    return labels;
  }
  std::vector<std::string> SetupLabels() {
    std::vector<std::string> texts;
    for (const DrawCall& d : SetupLabelDraws()) texts.push_back(d.text);
    return texts;
  }
  static constexpr int kLabelPoints = 8;
};

struct Fuse {
  int c, r;
  uint8_t value;
};

TEST_F(CpuFixture, ForecastFollowsTheGameCountdownTickByTick) {
  struct Case {
    const char* name;
    std::vector<Fuse> fuses;
  } cases[] = {
      {"one fresh fuse", {{5, 3, 252}}},
      {"a chain along the row", {{2, 3, 120}, {8, 3, 252}, {8, 6, 200}}},
      {"a flame still burning and a fuse about to go", {{5, 5, 40}, {3, 1, 56}}},
      {"two fuses breaking the same crate", {{10, 2, 100}, {10, 8, 107}}},
      {"fuses on the same tick", {{2, 2, 70}, {6, 6, 70}, {2, 6, 70}}},
  };
  std::vector<uint8_t> level = LevelFrom({
      "############",
      "#..........#",
      "#.#.#x#.#..#",
      "#....x.....#",
      "#.#.#.#.#x.#",
      "#..........#",
      "#.x........#",
      "#..........#",
      "############",
  });
  StartRoundOn(level, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.BlockMap = Grid{};
    for (int i = 0; i < kCells; ++i) game.BlockMap.bytes[i] = level[i];
    game.FireMap = Grid{};
    for (const Fuse& f : c.fuses) game.FireMap(f.c, f.r) = f.value;
    Forecast forecast;
    forecast.Run(game.BlockMap, game.FireMap);
    std::array<bool, kCells> burnt{};
    for (int t = 0; t < kForecastTicks; ++t) {
      if (t > 0) BombenTimerTimer(game);
      for (int i = 0; i < kCells; ++i) {
        SCOPED_TRACE(testing::Message()
                     << "tick " << t << " cell (" << i / kRows << "," << i % kRows << ")");
        bool want = IsFlame(game.FireMap.bytes[i]);
        ASSERT_EQ((forecast.flame[i] >> t) & 1, want);
        // The sets the bots search with hold the same flames, each to its last tick.
        bool inSets = t <= forecast.lastFlame && forecast.burning[t].Has(i);
        ASSERT_EQ(inSets, want);
        bool lastTick = want && (t + 1 == kForecastTicks || !((forecast.flame[i] >> (t + 1)) & 1));
        ASSERT_EQ(t <= forecast.lastFlame && forecast.lastBurning[t].Has(i), lastTick);
        burnt[i] = burnt[i] || want;
      }
    }
    for (int i = 0; i < kCells; ++i) EXPECT_EQ(forecast.everBurning.Has(i), burnt[i]) << i;
    EXPECT_EQ(forecast.blocksAfter, game.BlockMap);
  }
}

// The forecast against the game's own countdown on random fields: walls, crates, fuses at every
// stage and flames of every shape, then the same field with a bomb laid now on one empty cell
// after another (which the forecast may resume from what it kept of the field without it).
TEST(Forecast, MatchesTheCountdownOnRandomFieldsWithAndWithoutABombLaidNow) {
  std::mt19937 random(7);
  Forecast forecast;
  for (int field = 0; field < 60; ++field) {
    GameState g;
    for (uint8_t& b : g.BlockMap.bytes) {
      uint32_t roll = random() % 20;
      b = roll < 3 ? kWall : roll < 8 ? kCrate : 0;
    }
    std::vector<int> empty;
    for (int i = 0; i < kCells; ++i) {
      if (g.BlockMap.bytes[i] != 0) continue;
      uint32_t roll = random() % 40;
      if (roll < 2) {
        g.FireMap.bytes[i] = static_cast<uint8_t>(kFreshFuse - kFireDrop * (random() % 29));
      } else if (roll < 3) {
        g.FireMap.bytes[i] = static_cast<uint8_t>(1 + random() % 48);
      } else {
        empty.push_back(i);
      }
    }
    std::vector<int> bombs = {-1};
    for (int k = 0; k < 4; ++k) bombs.push_back(empty[random() % empty.size()]);
    for (int bomb : bombs) {
      SCOPED_TRACE("field " + std::to_string(field) + ", bomb laid at cell " +
                   std::to_string(bomb));
      forecast.Run(g.BlockMap, g.FireMap, bomb);
      GameState game = g;
      if (bomb >= 0) game.FireMap.bytes[bomb] = kFreshFuse;
      Cues cues;
      std::array<int, kCells> lastFlame;
      lastFlame.fill(-1);
      for (int t = 0; t < kForecastTicks; ++t) {
        if (t > 0) CountDown(game, cues);
        CellSet burning;
        for (int i = 0; i < kCells; ++i) {
          bool want = IsFlame(game.FireMap.bytes[i]);
          if (want) {
            burning.Add(i);
            lastFlame[i] = t;
          }
          ASSERT_EQ(((forecast.flame[i] >> t) & 1) != 0, want)
              << "tick " << t << " cell (" << i / kRows << "," << i % kRows << ")";
        }
        if (t <= forecast.lastFlame) {
          ASSERT_EQ(forecast.burning[t].row, burning.row) << "tick " << t;
        }
      }
      EXPECT_EQ(forecast.blocksAfter, game.BlockMap);
      for (int i = 0; i < kCells; ++i) {
        ASSERT_EQ(forecast.everBurning.Has(i), lastFlame[i] >= 0) << "cell " << i;
        if (lastFlame[i] >= 0) {
          ASSERT_TRUE(forecast.lastBurning[lastFlame[i]].Has(i))
              << "cell " << i << " burns last at tick " << lastFlame[i];
        }
      }
    }
  }
}

// With power-ups each bomb's flame has its owner's length: the forecast, told the lengths as a
// CPU player reads them, still follows the countdown tick by tick.
TEST(Forecast, MatchesTheCountdownWithEachBombsFlameLength) {
  std::mt19937 random(11);
  Forecast forecast, unused;
  for (int field = 0; field < 40; ++field) {
    GameState g;
    g.Options.Rules = kRulesPowerUps;
    g.LastPlayer = kPlayers - 1;
    for (TPlayer& p : g.Players) p.FlameReach = static_cast<uint8_t>(random() % 5);  // 0: no limit
    for (uint8_t& b : g.BlockMap.bytes) {
      uint32_t roll = random() % 20;
      b = roll < 3 ? kWall : roll < 8 ? kCrate : 0;
    }
    std::vector<int> empty;
    for (int i = 0; i < kCells; ++i) {
      if (g.BlockMap.bytes[i] != 0) continue;
      if (random() % 20 == 0) {
        g.FireMap.bytes[i] = static_cast<uint8_t>(kFreshFuse - kFireDrop * (random() % 29));
        g.FireOwner.bytes[i] = static_cast<uint8_t>(1 + random() % kPlayers);
      } else {
        empty.push_back(i);
      }
    }
    for (int bomb : {-1, empty[random() % empty.size()]}) {
      SCOPED_TRACE("field " + std::to_string(field) + ", bomb laid at cell " +
                   std::to_string(bomb));
      Grid seen = g.FireMap;
      ReadVariant(g, 0, seen, forecast, unused);
      forecast.Run(g.BlockMap, seen, bomb);
      GameState game = g;
      if (bomb >= 0) {
        game.FireMap.bytes[bomb] = kFreshFuse;
        game.FireOwner.bytes[bomb] = 1;
      }
      Cues cues;
      for (int t = 0; t < kForecastTicks; ++t) {
        if (t > 0) CountDown(game, cues);
        for (int i = 0; i < kCells; ++i) {
          ASSERT_EQ(((forecast.flame[i] >> t) & 1) != 0, IsFlame(game.FireMap.bytes[i]))
              << "tick " << t << " cell (" << i / kRows << "," << i % kRows << ")";
        }
      }
      EXPECT_EQ(forecast.blocksAfter, game.BlockMap);
    }
  }
}

// With power-ups a hard CPU player walks to a power-up lying free, and kicks a bomb next to it
// down a corridor at another figure (a person who stands still at the corridor's far end).
TEST(CpuPowerUps, CollectsPowerUpsAndKicksBombsAtOthers) {
  struct Case {
    const char* name;
    bool kick;
    std::function<bool(const GameState&)> done;
  } cases[] = {
      {"walks to an extra bomb", false,
       [](const GameState& g) { return g.Players[0].BombLimit == 2; }},
      {"kicks its bomb at the other", true,
       [](const GameState& g) { return IsFuse(g.FireMap(8, 1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CpuGame f;
    f.cpus.Choose(0, Strength::kHard);
    f.StartRoundOn(LevelFrom({
                       "############",
                       "#..........#",
                       "#.##########",
                       "#.#",
                       "#.#",
                       "###",
                   }),
                   2);
    f.game.Options.Rules = kRulesPowerUps;  // as a round of power-ups starts
    for (TPlayer& p : f.game.Players) {
      p.BombLimit = kStartBombs;
      p.FlameReach = kStartReach;
    }
    f.Place(0, 3, 1);
    f.Place(1, 9, 1);
    if (c.kick) {
      f.game.Players[0].Kick = true;
      f.game.FireMap(4, 1) = kFreshFuse;
      f.game.FireOwner(4, 1) = 1;
    } else {
      f.Place(1, 1, 4);
      f.game.PowerUps(7, 1) = kExtraBomb;
    }
    bool done = false;
    for (int ms = 0; ms < 3000 && !done; ms += 40) {
      f.Advance(40);
      done = c.done(f.game);
    }
    EXPECT_TRUE(done);
  }
}

TEST_F(CpuFixture, BotLeavesTheLinesOfFusesInTime) {
  struct Case {
    const char* name;
    Strength strength;
    int c, r;
    std::vector<Fuse> fuses;
  } cases[] = {
      {"fresh fuse under its feet, normal", Strength::kNormal, 3, 3, {{3, 3, 252}}},
      {"fresh fuse under its feet, hard", Strength::kHard, 3, 3, {{3, 3, 252}}},
      {"fuse in its column, five ticks to go", Strength::kHard, 5, 5, {{5, 1, 84}}},
      // The way out of the dead end leads over the fuse itself.
      {"dead end behind a fuse", Strength::kNormal, 9, 7, {{8, 7, 252}}},
      {"two fuses crossing its row and column", Strength::kHard, 3, 5, {{1, 5, 161}, {3, 1, 203}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CpuGame f;
    f.cpus.Choose(0, c.strength);
    f.StartRoundOn(LevelFrom({
                       "###########",
                       "#.........#",
                       "#.#.#.#.#.#",
                       "#.........#",
                       "#.#.#.#.#.#",
                       "#.........#",
                       "#.#.#.#.###",
                       "#.......###",
                       "###########",
                   }),
                   2);
    f.Place(0, c.c, c.r);
    for (const Fuse& fuse : c.fuses) f.game.FireMap(fuse.c, fuse.r) = fuse.value;
    for (int ms = 0; ms < 3000; ms += 40) {
      f.Advance(40);
      const TPlayer& bot = f.game.Players[0];
      ASSERT_FALSE(bot.Dead) << "burnt at (" << int(bot.X) << "," << int(bot.Y) << ") after " << ms
                             << " ms";
    }
  }
}

TEST_F(CpuFixture, BotWaitsForAFlameToPassBeforeCrossingItsLine) {
  // The crate to break lies beyond column 4, which burns in two ticks and for seven more.
  cpus.Choose(0, Strength::kHard);
  StartRoundOn(LevelFrom({
                   "########",
                   "#......#",
                   "#.####.#",
                   "#......x",
                   "########",
               }),
               2);
  Place(0, 2, 3);
  game.FireMap(4, 1) = 63;
  bool crossedEarly = false;
  for (int ms = 0; ms < 6000; ms += 40) {
    Advance(40);
    const TPlayer& bot = game.Players[0];
    ASSERT_FALSE(bot.Dead) << "burnt at (" << int(bot.X) << "," << int(bot.Y) << ")";
    crossedEarly = crossedEarly || (bot.X == 4 && IsFlame(game.FireMap(4, 3)));
  }
  EXPECT_FALSE(crossedEarly);
  EXPECT_EQ(game.BlockMap(7, 3) & 127, 0) << "the crate beyond the line is still there";
}

// A field as a bot sees it: the level picture, figures at their cells, fuses.
GameState FieldOf(const std::vector<std::string>& rows, const std::vector<std::pair<int, int>>& at,
                  const std::vector<Fuse>& fuses = {}) {
  GameState s;
  std::vector<uint8_t> level = LevelFrom(rows);
  std::copy(level.begin(), level.end(), s.BlockMap.bytes.begin());
  s.LastPlayer = static_cast<uint8_t>(at.size() - 1);
  for (size_t i = 0; i < at.size(); ++i) {
    s.Players[i].X = static_cast<uint8_t>(at[i].first);
    s.Players[i].Y = static_cast<uint8_t>(at[i].second);
  }
  for (const Fuse& f : fuses) s.FireMap(f.c, f.r) = f.value;
  return s;
}

bool Moves(const Wishes& w) {
  return w.left || w.right || w.up || w.down;
}

TEST(Bot, HardBotLaysNoBombWhoseOnlyWayOutAnotherCanReachFirst) {
  // Its bomb by the crate burns row 1 and column 2; the one shelter is (3,3) and beyond.
  const std::vector<std::string> rows = {
      "###########", "#x..#######", "##.########", "##........#", "###########",
  };
  struct Case {
    const char* name;
    int otherColumn;
    bool bombs;
  } cases[] = {
      {"the other far down the corridor", 9, true},
      {"the other two steps from the shelter", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState s = FieldOf(rows, {{2, 1}, {c.otherColumn, 3}});
    Bot bot(Strength::kHard, 3);
    bool bombed = false;
    for (int sample = 0; sample < 5; ++sample) bombed = bombed || bot.Think(s, 0).bomb;
    EXPECT_EQ(bombed, c.bombs);
  }
}

// Near another figure no way out is safe from it a sample late, so a hard bot never bombed
// there. With a short flame it bombs once it has a short way out the other cannot reach first.
TEST(Bot, HardBotWithAShortFlameBombsNearAnotherWhenItCanGetOutFirst) {
  const std::vector<std::string> room = {
      "#########", "#.......#", "#.......#", "#.......#", "#########",
  };
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::pair<int, int> me, other;
    uint8_t reach;  // the bot's flame, cells (0: to the walls)
    bool bombs;
  } cases[] = {
      {"a room, the other two cells along the row", room, {3, 2}, {5, 2}, 2, true},
      {"the same with a flame to the walls", room, {3, 2}, {5, 2}, 0, false},
      {"a corridor whose one pocket the other reaches as soon",
       {"#######", "#.....#", "###.###", "#######"},
       {2, 1},
       {4, 1},
       2,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState s = FieldOf(c.rows, {c.me, c.other});
    s.Options.Rules = kRulesPowerUps;
    for (TPlayer& p : s.Players) {
      p.BombLimit = kStartBombs;
      p.FlameReach = kStartReach;
    }
    s.Players[0].FlameReach = c.reach;
    Bot bot(Strength::kHard, 5);
    bool bombed = false;
    for (int sample = 0; sample < 40; ++sample) bombed = bombed || bot.Think(s, 0).bomb;
    EXPECT_EQ(bombed, c.bombs);
  }
}

TEST(Bot, HardBotStepsIntoTheOnlyWayOutOfAFigureRunningFromAFuse) {
  // The other must leave row 1 through (3,2), just above the bot and safe from the fuse. A bot
  // that only hunts waits where it is for the flames to pass.
  GameState s = FieldOf(
      {
          "#######",
          "#.....#",
          "###.###",
          "#.....#",
          "#######",
      },
      {{3, 3}, {5, 1}}, {{1, 1, 252}});
  for (Strength strength : {Strength::kHard, Strength::kNormal}) {
    Bot bot(strength, 1);
    Wishes w = bot.Think(s, 0);
    EXPECT_EQ(w == Wishes{.up = true}, strength == Strength::kHard)
        << "strength " << static_cast<int>(strength);
  }
}

TEST(Bot, EasyBotBombsOnlyWithAWayOutAndRunsFromItsOwnFuseAtOnce) {
  // Beside the crate at (3,1); the other figure is walled in at (3,3).
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool bombs;
  } cases[] = {
      {"dead end: its bomb's flames fill every cell it can reach",
       {"######", "#..x.#", "######", "#..#.#", "######"},
       false},
      {"a way out round the corner at (1,2)",
       {"######", "#..x.#", "#.####", "#.####", "###.##", "######"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      Bot bot(Strength::kEasy, seed);
      GameState s = FieldOf(c.rows, {{2, 1}, {3, 3}});
      Wishes w;
      for (int sample = 0; sample < 100 && !w.bomb; ++sample) w = bot.Think(s, 0);
      ASSERT_EQ(w.bomb, c.bombs) << "seed " << seed;
      if (!w.bomb) continue;
      // Slow as it is with others' bombs, it knows where it laid its own.
      s.FireMap(2, 1) = kFreshFuse;
      EXPECT_TRUE(Moves(bot.Think(s, 0))) << "seed " << seed;
    }
  }
}

// An easy bot sees another's fuse late, but one of its own that a kick sent along the corridor
// it watched go, and runs from its line at once.
TEST(Bot, EasyBotRunsAtOnceFromItsOwnKickedBomb) {
  struct Case {
    const char* name;
    uint8_t owner;
    bool allRunAtOnce;
  } cases[] = {
      {"its own bomb, kicked", 1, true},
      {"another's bomb", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ranAtOnce = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      GameState s = FieldOf({"#########", "#.......#", "#########"}, {{3, 1}, {7, 1}});
      s.Options.Rules = kRulesPowerUps;
      for (TPlayer& p : s.Players) {
        p.BombLimit = kStartBombs;
        p.FlameReach = kStartReach;
      }
      s.Players[0].Kick = true;
      s.FireMap(5, 1) = kFreshFuse - 5 * kFireDrop;
      s.FireOwner(5, 1) = c.owner;
      Bot bot(Strength::kEasy, seed);
      ranAtOnce += bot.Think(s, 0) == Wishes{.left = true};
    }
    EXPECT_EQ(ranAtOnce == 30, c.allRunAtOnce) << ranAtOnce << " of 30 seeds ran at once";
  }
}

TEST(Bot, EasyBotNoticesAnothersFuseLate) {
  // Another's fresh fuse at the far end of its row; the way out is down at (1,2). Hard runs at
  // once; normal too but for a rare slip, from the round's first sample on.
  const std::vector<std::string> rows = {"#######", "#.....#", "#.#####", "#.#.###", "#######"};
  struct Case {
    Strength strength;
    int fewest, most;  // of 30 seeds that run at once
  } cases[] = {{Strength::kHard, 30, 30}, {Strength::kNormal, 20, 29}, {Strength::kEasy, 0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StrengthName(c.strength));
    int ranAtOnce = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      Bot bot(c.strength, seed);
      ranAtOnce += Moves(bot.Think(FieldOf(rows, {{2, 1}, {3, 3}}, {{5, 1, kFreshFuse}}), 0));
    }
    EXPECT_GE(ranAtOnce, c.fewest);
    EXPECT_LE(ranAtOnce, c.most);
  }
}

// A beginner who is slow to see others' fuses still looks down the lines of its own bombs and
// of the one it is about to lay, where another's fuse would set its bomb off early.
TEST(Bot, EasyBotSeesAnothersFuseInItsBombsLinesAtOnce) {
  // Beside the crate at (1,1) a bomb's way out is 5 samples long, along row 1 and down column 6.
  // Another's fuse at (2,3) goes off in 2 samples: down column 2 it would set the bomb off then.
  struct LayCase {
    const char* name;
    const char* row2;
    int fewest, most;  // of 30 seeds that lay a bomb at the first sample
  } layCases[] = {
      {"the fuse down the bomb's column", "##.###.##", 0, 0},
      {"the fuse behind a wall", "######.##", 20, 30},
  };
  for (const LayCase& c : layCases) {
    SCOPED_TRACE(c.name);
    int bombs = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      Bot bot(Strength::kEasy, seed);
      bombs += bot.Think(FieldOf({"#########", "#x.....##", c.row2, "##.###.#.", "#########"},
                                 {{2, 1}, {8, 3}}, {{2, 3, kFreshFuse - 23 * kFireDrop}}),
                         0)
                   .bomb;
    }
    EXPECT_GE(bombs, c.fewest);
    EXPECT_LE(bombs, c.most);
  }

  // Another's fresh fuse at (5,1) whose flame reaches along row 1; the way out is down at
  // (1,2). A fuse of its own at (5,2), beside the other's, makes it run at once.
  struct RunCase {
    const char* name;
    const char* row2;
    int ownRow;        // its own fuse in column 5
    int fewest, most;  // of 30 seeds that run at once
  } runCases[] = {
      {"its own fuse in line with the other's", "#.###.#", 2, 30, 30},
      {"its own fuse behind a wall", "#.#####", 3, 0, 9},
  };
  for (const RunCase& c : runCases) {
    SCOPED_TRACE(c.name);
    int ranAtOnce = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      GameState s = FieldOf({"#######", "#.....#", c.row2, "#.#.#.#", "#######"},
                            {{2, 1}, {3, 3}}, {{5, 1, kFreshFuse}, {5, c.ownRow, kFreshFuse}});
      s.Options.Rules = kRulesPowerUps;
      for (TPlayer& p : s.Players) {
        p.BombLimit = kStartBombs;
        p.FlameReach = 5;
      }
      s.FireOwner(5, 1) = 2;
      s.FireOwner(5, c.ownRow) = 1;
      Bot bot(Strength::kEasy, seed);
      ranAtOnce += Moves(bot.Think(s, 0));
    }
    EXPECT_GE(ranAtOnce, c.fewest);
    EXPECT_LE(ranAtOnce, c.most);
  }
}

// A sliding bomb counts once, on the cell where it comes to rest, also when a bot looks down
// the lines of the bomb it would lay.
TEST(Bot, ABombBesideASlidingOneReckonsWithItWhereItComesToRest) {
  // Another's bomb at (2,3), 2 samples from going off, slides right to (6,3). Were it taken to
  // stay, its flame would come up column 2 and set off a bomb laid by the crate at (1,1) before
  // the bot got out of reach along row 1.
  for (Strength strength : {Strength::kEasy, Strength::kNormal, Strength::kHard}) {
    SCOPED_TRACE(StrengthName(strength));
    int bombs = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      GameState s =
          FieldOf({"#########", "#x......#", "##.######", "##.....##", "#########", "#.#######"},
                  {{2, 1}, {1, 5}}, {{2, 3, kFreshFuse - 23 * kFireDrop}});
      s.Options.Rules = kRulesPowerUps;
      for (TPlayer& p : s.Players) {
        p.BombLimit = kStartBombs;
        p.FlameReach = kStartReach;
      }
      s.FireOwner(2, 3) = 2;
      s.Slides(2, 3) = 2;  // right
      Bot bot(strength, seed);
      bombs += bot.Think(s, 0).bomb;
    }
    EXPECT_GE(bombs, 20);
  }
}

TEST(Bot, EasyAndNormalStrollIntoAnothersLinesButNeverIntoTheirOwn) {
  // At (2,2): up, row 1 burns from another's fuse at (5,1); right, column 3 from its own at
  // (3,4), laid beside the crate at (3,5); left is safe. The other figure stands walled in.
  const std::vector<std::string> rows = {
      "#########", "#.....#.#", "#...#.###", "###.#####", "###.#####", "###x#####", "#########",
  };
  for (Strength strength : {Strength::kEasy, Strength::kNormal, Strength::kHard}) {
    SCOPED_TRACE(StrengthName(strength));
    int intoAnothers = 0, intoOwn = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      Bot bot(strength, seed);
      GameState s = FieldOf(rows, {{3, 4}, {7, 1}});
      Wishes w;
      for (int sample = 0; sample < 100 && !w.bomb; ++sample) w = bot.Think(s, 0);
      ASSERT_TRUE(w.bomb && !Moves(w)) << "seed " << seed;
      s.FireMap(3, 4) = kFreshFuse;
      s.FireMap(5, 1) = kFreshFuse - 7 * kFireDrop;  // goes off first, before its own
      s.Players[0].X = 2;
      s.Players[0].Y = 2;
      // Counted once even a beginner has long noticed the other's fuse.
      for (int sample = 0; sample < 120; ++sample) {
        Wishes next = bot.Think(s, 0);
        intoOwn += next.right;
        intoAnothers += sample >= 60 && next.up;
      }
    }
    EXPECT_EQ(intoOwn, 0);
    if (strength == Strength::kHard) {
      EXPECT_EQ(intoAnothers, 0);
    } else {
      EXPECT_GT(intoAnothers, 0);
    }
  }
}

TEST(Bot, EasyBotWalksAtHalfThePace) {
  // A crate at the far end of a corridor: every sample a step towards it, or every other one.
  const std::vector<std::string> rows = {"############", "#.........x#", "############", "#.#"};
  for (Strength strength : {Strength::kEasy, Strength::kHard}) {
    SCOPED_TRACE(StrengthName(strength));
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      Bot bot(strength, seed);
      GameState s = FieldOf(rows, {{1, 1}, {1, 3}});
      int steps = 0;
      for (int sample = 0; sample < 40; ++sample) steps += Moves(bot.Think(s, 0));
      if (strength == Strength::kEasy) {
        EXPECT_LE(steps, 20) << "seed " << seed;
        EXPECT_GE(steps, 10) << "seed " << seed;
      } else {
        EXPECT_GE(steps, 36) << "seed " << seed;
      }
    }
  }
}

TEST(Bot, TiredHardBotIsLateOnlyForOthersBombs) {
  // The other figure is walled in at (1,5), out of everybody's way.
  const std::vector<std::string> rows = {
      "#########", "#.......#", "#.#.#.#x#", "#.......#", "#########", "#.#",
  };
  // Tiring is the last resort of a long round: after a minute of nothing to do it still runs
  // from another's fuse at once, every time.
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    Bot fresh(Strength::kHard, seed);
    GameState quiet = FieldOf({"###", "#.#", "###"}, {{1, 1}, {7, 3}});
    for (int sample = 0; sample < 500; ++sample) fresh.Think(quiet, 0);
    EXPECT_TRUE(Moves(fresh.Think(FieldOf(rows, {{3, 3}, {1, 5}}, {{1, 3, 245}}), 0)))
        << "seed " << seed;
  }
  Bot bot(Strength::kHard, 5);
  // Four minutes of nothing to do wear it down to the full.
  GameState quiet = FieldOf({"###", "#.#", "###"}, {{1, 1}, {7, 3}});
  for (int sample = 0; sample < 2000; ++sample) bot.Think(quiet, 0);

  // A fuse of another's in its row: it stays.
  EXPECT_FALSE(Moves(bot.Think(FieldOf(rows, {{3, 3}, {1, 5}}, {{1, 3, 245}}), 0)));

  // Beside the crate it lays a bomb of its own (between strolls, tired as it is), and from
  // that fuse it runs.
  GameState byCrate = FieldOf(rows, {{7, 3}, {1, 5}});
  Wishes w;
  for (int sample = 0; sample < 20 && !w.bomb; ++sample) w = bot.Think(byCrate, 0);
  ASSERT_TRUE(w.bomb && !Moves(w));
  byCrate.FireMap(7, 3) = 245;
  EXPECT_TRUE(Moves(bot.Think(byCrate, 0)));
}

TEST_F(CpuFixture, EveryRoundOfASessionStartsWithFreshBots) {
  // Player 1, a hard CPU, finds a fuse under it as each round begins; player 2, a person who
  // presses nothing, sits walled in elsewhere, so a round goes on until Escape: long enough
  // (140 s) for a bot that is never reset to be tired out by the next round.
  dir.Write("Levels/Level1.ptl", LevelFrom({
                                     "########################################",
                                     "#.....################################.#",
                                     "#####.##################################",
                                     "#####.##################################",
                                     "########################################",
                                 }));
  cpus.Choose(0, Strength::kHard);
  FormCreate(game);
  Button1Click(game);
  Advance(6500);
  ASSERT_EQ(game.GameScreen, scrMainMenu);
  // Runs the clock through the next input sample; `before` sees the game as the bots will.
  auto sample = [&](const std::function<void()>& before = {}) {
    while (auto due = headless.timerSet.NextDue()) {
      headless.nowMs = *due;
      std::optional<TimerId> id = headless.timerSet.TakeDue(*due);
      if (!id) continue;
      if (*id == TimerId::SchrittTimer && before) before();
      cpus.OnTimer(*id);
      if (*id == TimerId::SchrittTimer) return;
    }
  };
  auto confirm = [&] {
    headless.keysDown = {VK_RETURN};
    sample();
    headless.keysDown.clear();
  };
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    confirm();
    ASSERT_EQ(game.GameScreen, scrRoundSetup);
    sample();  // Enter let go
    game.LevelNumber = 1;
    game.LastPlayer = 1;
    confirm();
    ASSERT_EQ(game.GameScreen, scrPlay);
    game.FireMap(1, 1) = kFreshFuse;
    // Running from a fuse, a hard bot's choices do not depend on its dice.
    Bot fresh(Strength::kHard, 100 + round);
    for (int first = 0; first < 3; ++first) {
      Wishes expected;
      sample([&] { expected = fresh.Think(game, 0); });
      const bool held[kKeysPerPlayer] = {expected.left, expected.right, expected.up, expected.down,
                                         expected.bomb};
      for (int k = 0; k < kKeysPerPlayer; ++k) {
        EXPECT_EQ((cpus.GetKeyState(game.Players[0].Keys[k]) & 0x8000) != 0, held[k])
            << "sample " << first << ", key " << k;
      }
    }
    for (int second = 0; second < 140; ++second) {
      Advance(1000);
      headless.draws.clear();
    }
    ASSERT_EQ(game.GameScreen, scrPlay);
    ASSERT_FALSE(game.Players[0].Dead);
    cpus.OnKeyDown(VK_ESCAPE);
    ASSERT_EQ(game.GameScreen, scrMainMenu);
    sample();  // the Enter latch lets go
  }
}

TEST_F(CpuFixture, CpuPlayerKeysAndJoystickAreTheBotsInARound) {
  headless.joystickCaps[0] = {0, 100, 0, 100};
  headless.joystickCaps[1] = {0, 100, 0, 100};
  headless.joystickPos[1] = {50, 50, 0, 0};
  cpus.Choose(0, Strength::kHard);
  // Walled in alone, with nothing to break or hunt, the bot wishes nothing.
  StartRoundOn(LevelFrom({"###", "#.#", "###"}), 2);
  const auto& cpuKeys = game.Players[0].Keys;
  const auto& personKeys = game.Players[1].Keys;
  for (uint16_t k : cpuKeys) headless.keysDown.insert(k);
  for (uint16_t k : personKeys) headless.keysDown.insert(k);
  Advance(120);
  for (int k = 0; k < kKeysPerPlayer; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cpus.GetKeyState(cpuKeys[k]) & 0x8000, 0) << "a CPU player's held key";
    EXPECT_NE(cpus.GetKeyState(personKeys[k]) & 0x8000, 0) << "a person's held key";
  }
  JOYCAPSA caps;
  EXPECT_EQ(cpus.joyGetDevCapsA(0, caps), JOYERR_UNPLUGGED);
  EXPECT_EQ(cpus.joyGetDevCapsA(1, caps), JOYERR_NOERROR);
  EXPECT_FALSE(game.Players[0].Joystick.Valid);
  EXPECT_TRUE(game.Players[1].Joystick.Valid);

  // Outside a round every key is the keyboard's, so people can steer the menus with them.
  BackToMenu(game);
  for (uint16_t k : cpuKeys) EXPECT_NE(cpus.GetKeyState(k) & 0x8000, 0);
  EXPECT_EQ(cpus.joyGetDevCapsA(0, caps), JOYERR_NOERROR);
}

TEST_F(CpuFixture, BotPressesTheKeysOfItsWishes) {
  // Alone in a corridor with a fresh fuse under it, it has to walk.
  cpus.Choose(0, Strength::kNormal);
  StartRoundOn(LevelFrom({"#######", "#.....#", "#####.#", "#####.#", "#######"}), 2);
  Place(0, 1, 1);
  game.FireMap(1, 1) = kFreshFuse;
  Advance(240);
  EXPECT_GT(game.Players[0].X, 1);
}

TEST_F(CpuFixture, F1ToF4OnTheSetupCyclePlayersAndTillIniKeepsThem) {
  FormCreate(game);
  cpus.KeepChoicesIn(dir.path());
  Button1Click(game);
  game.GameScreen = scrRoundSetup;
  const Strength cycle[] = {Strength::kEasy, Strength::kNormal, Strength::kHard, Strength::kPerson,
                            Strength::kEasy};
  for (Strength want : cycle) {
    cpus.OnKeyDown(VK_F1 + 1);
    EXPECT_EQ(cpus.Choice(1), want);
  }
  cpus.OnKeyDown(VK_F1 + 3);
  cpus.OnKeyDown(VK_F1 + 3);
  cpus.OnKeyDown(VK_F1 + 3);
  std::vector<uint8_t> ini = dir.Read(kOptionsFileName);
  EXPECT_EQ(std::string(ini.begin(), ini.end()),
            "player1=person\nplayer2=easy\nplayer3=person\nplayer4=hard\n");

  // Elsewhere F1..F4 choose nothing.
  game.GameScreen = scrMainMenu;
  cpus.OnKeyDown(VK_F1);
  EXPECT_EQ(cpus.Choice(0), Strength::kPerson);

  CpuGame next;
  next.cpus.KeepChoicesIn(dir.path());
  const Strength kept[] = {Strength::kPerson, Strength::kEasy, Strength::kPerson, Strength::kHard};
  for (int i = 0; i < kPlayers; ++i) EXPECT_EQ(next.cpus.Choice(i), kept[i]) << i;
}

TEST_F(CpuFixture, OtherOptionsInTillIniSurviveAChoice) {
  dir.Write(kOptionsFileName, {'n', 'e', 't', '=', 'j', 'o', 'i', 'n', '\n'});
  cpus.KeepChoicesIn(dir.path());
  FormCreate(game);
  game.GameScreen = scrRoundSetup;
  cpus.OnKeyDown(VK_F1);
  EXPECT_EQ(LoadOptions(dir.path()).Get("net"), "join");
  EXPECT_EQ(LoadOptions(dir.path()).Get("player1"), "easy");
}

TEST(CpuChoices, MissingOrBrokenTillIniMeansPersons) {
  struct Case {
    const char* name;
    std::string text;
    Strength want[kPlayers];
  } cases[] = {
      {"missing", "", {}},
      {"garbage", std::string("\0\xff\x01player1", 10), {}},
      {"unknown words", "player1=god\nplayer2=HARD\nplayer3=\n", {}},
      {"out of range players", "player0=hard\nplayer5=hard\n", {}},
      {"one good line among bad",
       "player3=normal\n=x\nplayer4",
       {Strength::kPerson, Strength::kPerson, Strength::kNormal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.text.empty()) dir.Write(kOptionsFileName, {c.text.begin(), c.text.end()});
    HeadlessPlatform headless;
    CpuPlayers cpus(headless, headless, headless, headless);
    cpus.KeepChoicesIn(dir.path());
    for (int i = 0; i < kPlayers; ++i) EXPECT_EQ(cpus.Choice(i), c.want[i]) << "player " << i + 1;
  }
}

TEST_F(CpuFixture, SetupShowsTheChoiceUnderEachFigure) {
  struct Case {
    uint8_t language;
    std::vector<std::string> want;
  } cases[] = {
      {0, {"du", "leicht", "mittel", "schwer"}},
      {1, {"you", "easy", "normal", "hard"}},
  };
  FormCreate(game);
  Button1Click(game);
  for (int i = 1; i < kPlayers; ++i) cpus.Choose(i, static_cast<Strength>(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    game.Language = c.language;
    game.GameScreen = scrRoundSetup;
    EXPECT_EQ(SetupLabels(), c.want);
  }
  game.GameScreen = scrMainMenu;
  EXPECT_TRUE(SetupLabels().empty());
}

// Labels 32 px apart ran together ("normalnormal", "mittelschwer"): neighbours take turns
// under and over their figures, each clear of the figure. The headless font is 10 px a letter.
TEST_F(CpuFixture, SetupLabelsOfNeighboursDoNotRunTogether) {
  FormCreate(game);
  Button1Click(game);
  for (int i = 0; i < kPlayers; ++i) cpus.Choose(i, i % 2 ? Strength::kHard : Strength::kNormal);
  game.GameScreen = scrRoundSetup;
  for (uint8_t language : {0, 1}) {
    SCOPED_TRACE(int{language});
    game.Language = language;
    std::vector<DrawCall> labels = SetupLabelDraws();
    ASSERT_EQ(labels.size(), 4u);
    for (size_t i = 0; i < labels.size(); ++i) {
      const DrawCall& a = labels[i];
      EXPECT_TRUE(a.y >= 226 + 16 || a.y + 11 <= 226) << a.text << " on the figure";
      for (size_t j = i + 1; j < labels.size(); ++j) {
        const DrawCall& b = labels[j];
        bool apart = a.y != b.y || a.x + 10 * static_cast<int>(a.text.size()) < b.x;
        EXPECT_TRUE(apart) << a.text << " runs into " << b.text;
      }
    }
  }
}

// A network host's set-up said "you" under the places other machines hold and the free ones.
TEST_F(CpuFixture, SetupNamesWhoHoldsEachPersonsPlace) {
  FormCreate(game);
  Button1Click(game);
  cpus.Choose(3, Strength::kHard);
  cpus.NamePersons([](int place, bool) -> std::string {
    return place == 0 ? "" : place == 1 ? "laptop" : "free";
  });
  game.Language = 1;
  game.GameScreen = scrRoundSetup;
  EXPECT_EQ(SetupLabels(), (std::vector<std::string>{"you", "laptop", "free", "hard"}));
}

TEST_F(CpuFixture, FourCpusShutInEndTheirRoundOnceTheFieldClosesIn) {
  std::vector<std::string> rows(kRows, std::string(kColumns, '.'));
  for (const Cell& s : kStartCells) {
    for (int c = s.c - 1; c <= s.c + 1; ++c) {
      for (int r = s.r - 1; r <= s.r + 1; ++r) {
        if (c != s.c || r != s.r) rows[r][c] = '#';
      }
    }
  }
  for (int i = 0; i < kPlayers; ++i) cpus.Choose(i, Strength::kHard);
  StartRoundOn(LevelFrom(rows), 4);
  game.Options.TimeLimit = 60;
  Advance(59000);
  EXPECT_EQ(game.GameScreen, scrPlay);
  Advance(61000);
  EXPECT_EQ(game.GameScreen, scrWinner);
}

TEST(CpuRound, HardCpuWalledInAtItsStartBombsItsWayOutOrWaitsUnharmed) {
  // The start (1,1) and the cells beside it; everything else floor, the other figure a person
  // who stands still at (38,1).
  struct Case {
    const char* name;
    std::vector<std::string> corner;
    bool getsOut;
  } cases[] = {
      {"crates, and a corner of its pocket out of its bomb's lines",
       {"####", "#..x", "#.x.", "#x.."},
       true},
      {"crates close round the start: any bomb of its own would kill it",
       {"###", "#.x", "#x."},
       false},
      {"walls", {"####", "#..#", "#.#.", "##.."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows(kRows, std::string(kColumns, '.'));
    for (int r = 0; r < kRows; ++r) rows[r][0] = rows[r][kColumns - 1] = '#';
    rows[0] = rows[kRows - 1] = std::string(kColumns, '#');
    for (size_t r = 0; r < c.corner.size(); ++r)
      rows[r].replace(0, c.corner[r].size(), c.corner[r]);
    CpuGame g;
    g.cpus.Choose(0, Strength::kHard);
    g.StartRoundOn(LevelFrom(rows), 2);
    bool out = false;
    for (int ms = 0; ms < 30000 && g.game.GameScreen == scrPlay && !out; ms += 120) {
      g.Advance(120);
      out = g.game.Players[0].X + g.game.Players[0].Y > 3;
    }
    EXPECT_EQ(out, c.getsOut);
    EXPECT_FALSE(g.game.Players[0].Dead);
    EXPECT_EQ(g.game.GameScreen, scrPlay);
  }
}

TEST(CpuRound, RecordedRoundOfBotsReplaysWithoutThem) {
  TempDir dir;
  dir.Write("Levels/Level1.ptl", LevelFrom({
                                     "########################################",
                                     "#......................................#",
                                     "#.#x#.#x#.#.#.#x#.#.#..#.#.#x#.#.#.#x#.#",
                                     "#...x........x.............x...........#",
                                     "#.#.#.#.#x#.#.#.#.#x#..#.#.#.#.#x#.#.#.#",
                                     "#......................................#",
                                 }));
  HeadlessPlatform headless;
  headless.programFolder = dir.path();
  Machine machine(headless.platform(), {.cpuSeed = 3});
  Recorder& recorder = machine.recorder();
  Game& game = machine.game();
  machine.Start();
  auto advance = [&](uint64_t ms) { headless.Advance(recorder, ms); };
  recorder.OnButtonClick(1);
  advance(6500);
  headless.keysDown = {VK_RETURN};  // the main menu's first item: the set-up
  advance(240);
  headless.keysDown.clear();
  advance(240);
  ASSERT_EQ(game.GameScreen, scrRoundSetup);
  recorder.OnKeyDown(VK_F1);      // player 1: easy
  recorder.OnKeyDown(VK_F1 + 1);  // player 2: easy, normal, hard
  recorder.OnKeyDown(VK_F1 + 1);
  recorder.OnKeyDown(VK_F1 + 1);
  headless.keysDown = {VK_RETURN};
  advance(240);
  headless.keysDown.clear();
  ASSERT_EQ(game.GameScreen, scrPlay);
  advance(20000);
  recorder.OnKeyDown(VK_ESCAPE);  // the round ends here if the bots have not ended it
  ASSERT_NE(recorder.LastRound(), nullptr);
  bool moved = false;
  for (int i = 0; i < kPlayers; ++i) {
    moved = moved || game.Players[i].X != kStartCells[i].c || game.Players[i].Y != kStartCells[i].r;
  }
  EXPECT_TRUE(moved) << "the bots never walked";

  NullOutputs nothing;
  Replayer replay(*recorder.LastRound(), nothing.outputs());
  ASSERT_TRUE(replay.Begin()) << replay.error();
  while (replay.Step()) {
  }
  EXPECT_TRUE(replay.Finished());
  EXPECT_EQ(replay.error(), "");
  for (int i = 0; i < kPlayers; ++i) {
    EXPECT_EQ(replay.game().Players[i].X, game.Players[i].X) << i;
    EXPECT_EQ(replay.game().Players[i].Y, game.Players[i].Y) << i;
    EXPECT_EQ(replay.game().Players[i].Dead, game.Players[i].Dead) << i;
  }
}

}  // namespace
}  // namespace tillo::test
