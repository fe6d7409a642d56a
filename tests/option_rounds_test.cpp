// Rounds played with a game option off and on, recorded as journals: each option changes only
// what it is for, the match holds rounds together, and a journal replays the options it was
// recorded under. Also the replay window that keeps its last screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "journal/replay_session.h"
#include "journal/replayer.h"
#include "play/rounds.h"
#include "recorded_game.h"

namespace tillo::test {
namespace {

// The settings window's rows of the options, and the value of a choice in each.
constexpr int kMatchRow = 0, kTimeLimitRow = 1, kDeathBeatRow = 3, kPauseRow = 4;
constexpr int kMatchTo3 = 1, kAfter60s = 1, kOn = 1;
constexpr int kKeyP = 'P', VK_PAUSE = 19;

using OptionList = std::vector<std::pair<int, int>>;

// The options chosen in the settings window, then the set-up's first level and four players.
void ToRound(RecordedGame& r, const OptionList& options) {
  r.Create();
  for (auto [row, value] : options) r.Option(row, value);
  r.StartToMenu();
  r.Press(VK_RETURN);
  r.Press(VK_RETURN);
}

int Living(const Game& g) {
  int alive = 0;
  for (int i = 0; i <= g.LastPlayer; ++i) alive += !g.Players[i].Dead;
  return alive;
}

// Random keys every sample as PlayRandomly gives them, watched every frame until the winner
// screen: when the round was decided, when the winner screen came, where everyone stood then.
struct RoundEnd {
  uint8_t winner = 0;
  uint64_t decidedMs = 0, winnerMs = 0;
  std::array<std::pair<int, int>, kPlayers> decidedAt{}, winnerAt{};
};

bool IsFuse(uint8_t fire) {
  return fire >= 50;
}

RoundEnd PlayToWinner(RecordedGame& r, std::mt19937& random) {
  RoundEnd end;
  Game& g = r.game();
  auto places = [&g] {
    std::array<std::pair<int, int>, kPlayers> at;
    for (int i = 0; i < kPlayers; ++i) at[i] = {g.Players[i].X, g.Players[i].Y};
    return at;
  };
  uint64_t t = 0;
  for (; t < 300000 && g.GameScreen == scrPlay; t += 40) {
    if (t % 120 == 0) {
      r.headless.keysDown.clear();
      for (int p = 0; p <= g.LastPlayer; ++p) {
        int direction = static_cast<int>(random() % 6);
        if (direction < 4) r.headless.keysDown.insert(kPlayerKeys[p][direction]);
        if (random() % 100 < 40) r.headless.keysDown.insert(kPlayerKeys[p][4]);
      }
    }
    r.Wait(40);
    if (end.decidedMs == 0 && Living(g) < 2) {
      end.decidedMs = t + 40;
      end.decidedAt = places();
    }
  }
  r.headless.keysDown.clear();
  end.winnerMs = t;
  end.winner = g.Winner;
  end.winnerAt = places();
  return end;
}

// The journal's replay, run to its end with nothing drawn.
std::unique_ptr<Replayer> Replayed(const std::vector<uint8_t>& journal, NullOutputs& nothing) {
  auto replay = std::make_unique<Replayer>(journal, nothing.outputs());
  EXPECT_TRUE(replay->Begin()) << replay->error();
  while (replay->Step()) {
  }
  EXPECT_EQ(replay->error(), "");
  return replay;
}

// In a match, so that the next round follows the beat.
TEST(OptionRounds, DeathBeatKeepsTheDecidedFieldForOneAndAHalfSeconds) {
  RoundEnd ends[2];
  for (int beat : {0, 1}) {
    SCOPED_TRACE(beat);
    RecordedGame r(TILLO_GAME_DIR);
    ToRound(r, beat ? OptionList{{kMatchRow, kMatchTo3}, {kDeathBeatRow, kOn}}
                    : OptionList{{kMatchRow, kMatchTo3}});
    std::mt19937 random(4);
    ends[beat] = PlayToWinner(r, random);
    ASSERT_EQ(r.game().GameScreen, scrWinner);
    ASSERT_NE(ends[beat].decidedMs, 0u);
    r.Wait(500);
    r.Press(VK_RETURN);
    ASSERT_EQ(r.game().GameScreen, scrPlay) << "the match's next round";
    r.Hold({kPlayerKeys[0][1]}, 400);  // right: floor beside player 1's start in level 1
    EXPECT_NE(r.game().Players[0].X, kStartCells[0].c) << "the next round moves";
  }
  EXPECT_EQ(ends[1].winner, ends[0].winner);
  EXPECT_EQ(ends[1].decidedMs, ends[0].decidedMs);
  EXPECT_EQ(ends[1].decidedAt, ends[0].decidedAt);
  EXPECT_LE(ends[0].winnerMs - ends[0].decidedMs, 40u) << "without it the next frame shows it";
  uint64_t beatMs = ends[1].winnerMs - ends[1].decidedMs;
  EXPECT_GE(beatMs, 1500u);
  EXPECT_LE(beatMs, 1560u);
  EXPECT_EQ(ends[1].winnerAt, ends[1].decidedAt) << "nobody walks on while the field stays";
}

TEST(OptionRounds, MatchToThreeGoesOnWithOneConfirmAndCountsTheJournalsWinners) {
  for (int match : {0, 1}) {
    SCOPED_TRACE(match);
    RecordedGame r(TILLO_GAME_DIR);
    ToRound(r, match ? OptionList{{kMatchRow, kMatchTo3}} : OptionList{});
    Game& g = r.game();
    std::mt19937 random(9);
    std::array<uint8_t, kPlayers> tally{};
    for (int round = 1; round <= 40; ++round) {
      PlayToWinner(r, random);
      ASSERT_EQ(g.GameScreen, scrWinner);
      if (g.Winner != 0) ++tally[g.Winner - 1];
      bool won = *std::max_element(tally.begin(), tally.end()) == 3;
      NullOutputs nothing;
      auto replay = Replayed(*r.LastRound(), nothing);
      EXPECT_EQ(replay->game().Winner, g.Winner) << "round " << round;
      if (match) {
        EXPECT_EQ(g.Round, round);
        EXPECT_EQ(g.Wins, tally);
        EXPECT_EQ(replay->game().Wins, tally) << "round " << round;
      }
      r.Wait(500);
      r.Press(VK_RETURN);
      if (!match) {
        EXPECT_EQ(g.GameScreen, scrMainMenu) << "no match: one round, then the menu";
        break;
      }
      if (won) {
        EXPECT_EQ(g.GameScreen, scrRoundSetup) << "the match is over";
        r.Press(VK_RETURN);
        EXPECT_EQ(g.Round, 1);
        EXPECT_EQ(g.Wins, (std::array<uint8_t, kPlayers>{})) << "a new match";
        break;
      }
      EXPECT_EQ(g.GameScreen, scrPlay) << "the next round at once";
      EXPECT_EQ(g.LevelNumber, 1);
      EXPECT_EQ(g.LastPlayer, 3);
    }
    EXPECT_EQ(g.GameScreen, match ? scrPlay : scrMainMenu);
  }
}

// Nobody moves: the field closes in after the limit and decides the round. Its replays, the
// session's and the round's own, play by the same limit.
TEST(OptionRounds, ARoundWithATimeLimitReplaysWithThatLimit) {
  RecordedGame r(TILLO_GAME_DIR);
  ToRound(r, {{kTimeLimitRow, kAfter60s}});
  Game& g = r.game();
  for (int s = 0; s < 200 && g.GameScreen == scrPlay; ++s) r.Wait(1000);
  ASSERT_EQ(g.GameScreen, scrWinner);
  EXPECT_GT(g.RoundFrames, 60u * 25) << "decided by the closing field, after the limit";
  for (const std::vector<uint8_t>& journal : {r.Journal(), *r.LastRound()}) {
    NullOutputs nothing;
    auto replay = Replayed(journal, nothing);
    EXPECT_EQ(replay->game().Options.TimeLimit, 60);
    EXPECT_EQ(replay->game().GameScreen, scrWinner);
    EXPECT_EQ(replay->game().Winner, g.Winner);
    EXPECT_EQ(replay->game().RoundFrames, g.RoundFrames);
  }
}

// What the round holds that a pause must not change.
struct Frozen {
  Grid fire;
  std::array<std::pair<int, int>, kPlayers> at;
  uint32_t frames;
  bool operator==(const Frozen&) const = default;
};

Frozen Freeze(const Game& g) {
  Frozen f{g.FireMap, {}, g.RoundFrames};
  for (int i = 0; i < kPlayers; ++i) f.at[i] = {g.Players[i].X, g.Players[i].Y};
  return f;
}

TEST(OptionRounds, PauseFreezesTheRoundUntilTheSameKeyAgain) {
  struct Case {
    int pause, key;
    bool frozen;
  } cases[] = {{0, kKeyP, false}, {1, kKeyP, true}, {1, VK_PAUSE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pause << " " << c.key);
    RecordedGame r(TILLO_GAME_DIR);
    ToRound(r, c.pause ? OptionList{{kPauseRow, kOn}} : OptionList{});
    Game& g = r.game();
    r.Hold({kPlayerKeys[0][4], kPlayerKeys[1][4]}, 130);  // two fuses burning
    r.Hold({kPlayerKeys[0][1], kPlayerKeys[1][0]}, 500);
    r.Press(c.key);
    Frozen before = Freeze(g);
    r.Hold({kPlayerKeys[0][3], kPlayerKeys[1][3], kPlayerKeys[1][4]}, 3000);
    EXPECT_EQ(g.Paused, c.frozen);
    EXPECT_EQ(Freeze(g) == before, c.frozen);
    r.Press(c.key);
    EXPECT_FALSE(g.Paused);
    if (c.frozen) {
      // The keys held in the pause were let go before it ended: none of them acts after it.
      EXPECT_EQ(Freeze(g).at, before.at);
      EXPECT_EQ(std::count_if(g.FireMap.bytes.begin(), g.FireMap.bytes.end(), IsFuse),
                std::count_if(before.fire.bytes.begin(), before.fire.bytes.end(), IsFuse));
    }
    Frozen after = Freeze(g);
    r.Wait(400);
    EXPECT_NE(Freeze(g), after) << "on again";
    NullOutputs nothing;
    auto replay = Replayed(r.Journal(), nothing);
    EXPECT_EQ(Freeze(replay->game()), Freeze(g));
  }
}

// `tillo --replay FILE` in a window closed as soon as the journal was over: the winner screen
// was gone before anyone saw it.
TEST(ReplayWindow, KeepsTheLastScreenUntilAKey) {
  RecordedGame r(TILLO_GAME_DIR);
  ToRound(r, {});
  std::mt19937 random(4);
  PlayToWinner(r, random);
  ASSERT_NE(r.LastRound(), nullptr);
  HeadlessPlatform window;
  window.initialized = true;
  Platform real = window.platform();
  ReplaySession session(real);
  ASSERT_TRUE(session.Start(*r.LastRound(), true)) << session.error();
  window.Advance(session, 300000);
  EXPECT_FALSE(window.closed);
  ASSERT_FALSE(window.draws.empty());
  window.draws.clear();
  window.Advance(session, 200);
  EXPECT_FALSE(window.Drawn("pattern").empty()) << "the winner screen is drawn still";
  session.OnKeyDown('A');
  EXPECT_TRUE(window.closed);
}

}  // namespace
}  // namespace tillo::test
