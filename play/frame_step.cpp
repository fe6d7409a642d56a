#include "play/frame_step.h"

#include <algorithm>
#include <optional>

#include "play/bombs.h"
#include "play/movement.h"
#include "play/rounds.h"

namespace tillo {
namespace {

constexpr uint8_t kBeatFrames = 38;  // 1.5 s of frames

// Fires only in a round: elsewhere no figure dies and at least two active records live.
void EndOfRoundTest(GameState& g) {
  g.Winner = 0;
  int alive = 0;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    if (!g.Players[i].Dead) {
      ++alive;
      g.Winner = static_cast<uint8_t>(i + 1);
    }
  }
  if (alive >= 2 || g.GameScreen == scrWinner) return;
  // The death beat: the decided field stays a moment before the winner screen.
  if (g.Options.DeathBeat != 0 && g.BeatFrames < kBeatFrames) {
    g.BeatFrames += !Holds(g, RoundPart::Beat);
    return;
  }
  g.GameScreen = scrWinner;
  RoundDecided(g);
}

}  // namespace

bool Holds(const GameState& g, RoundPart part) {
  switch (part) {
    case RoundPart::Figures:
    case RoundPart::Clock:
      return g.Paused || g.BeatFrames > 0;
    case RoundPart::Beat:
    case RoundPart::Fire:
    case RoundPart::Sampler:
      return g.Paused;
  }
  return false;
}

void SimulateFrame(GameState& g, Cues& cues) {
  EndOfRoundTest(g);
  if (!InRound(g)) return;
  RoundTick(g);
  MoveFigures(g, cues);
}

// Every record starts each sample cleared, also those beyond the player count: the menus merge
// all four, and a wish that outlived its sample would act in every later one.
void SampleWishes(GameState& g, const Readings& readings) {
  for (TPlayer& p : g.Players)
    p.WantLeft = p.WantRight = p.WantUp = p.WantDown = p.WantBomb = false;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    TPlayer& p = g.Players[i];
    const PlayerReading& in = readings[i];
    bool* wishes[kKeysPerPlayer] = {&p.WantLeft, &p.WantRight, &p.WantUp, &p.WantDown, &p.WantBomb};
    for (int k = 0; k < kKeysPerPlayer; ++k) *wishes[k] = in.keys[k];
    p.Joystick = in.joystick;
    const TJoystick& j = p.Joystick;
    if (j.Valid) {
      for (bool held : j.ButtonsHeld) p.WantBomb = p.WantBomb || held;
      p.WantLeft = p.WantLeft || j.Left;
      p.WantRight = p.WantRight || j.Right;
      p.WantUp = p.WantUp || j.Up;
      p.WantDown = p.WantDown || j.Down;
    }
    // A bomb key held on a menu (as the confirm that starts a round) lays no bomb in the
    // round until it has been let go once.
    if (g.GameScreen != scrPlay) {
      p.BombLatch = p.WantBomb;
    } else if (p.BombLatch) {
      p.BombLatch = p.WantBomb;
      p.WantBomb = false;
    }
  }
}

void Advance(GameState& g, Timers& timers, uint64_t& nowMs, int ticks, const Readings& held,
             Cues& cues) {
  for (int t = 0; t < ticks; ++t) {
    std::optional<uint64_t> due = timers.NextDue();
    if (!due) return;
    nowMs = std::max(nowMs, *due);
    switch (*timers.TakeDue(nowMs)) {
      case TimerId::FrameTimer:
        SimulateFrame(g, cues);
        break;
      case TimerId::BombenTimer:
        CountDown(g, cues);
        break;
      case TimerId::SchrittTimer:
        if (!Holds(g, RoundPart::Sampler)) SampleWishes(g, held);
        break;
      case TimerId::IntroTimer:
        break;
    }
  }
}

}  // namespace tillo
