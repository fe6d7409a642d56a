#include "play/input.h"

#include <algorithm>

#include "play/frame_step.h"
#include "play/rounds.h"

namespace tillo {
namespace {

bool KeyDown(Game& g, uint16_t key) {
  return (g.platform.keyboard.GetKeyState(key) & 0x8000) != 0;
}

// The devices of one player, read in the order the sampler always read them: the five keys,
// then the joystick.
PlayerReading ReadPlayer(Game& g, const TPlayer& p) {
  PlayerReading in;
  for (int k = 0; k < kKeysPerPlayer; ++k) in.keys[k] = KeyDown(g, p.Keys[k]);
  in.joystick = p.Joystick;
  JoyPoll(g, in.joystick);
  return in;
}

struct MenuInput {
  bool up = false, down = false, left = false, right = false, confirm = false;
};

// Responsive keys: a menu direction acts once per press, and a held one repeats every sample
// once it has been held 400 ms (the first repeat comes with the fifth sample, 480 ms in).
constexpr int kSampleMs = 120, kMenuRepeatMs = 400;
constexpr int kMenuRepeatAfter = (kMenuRepeatMs + kSampleMs - 1) / kSampleMs;

void StepOncePerPress(Game& g, MenuInput& in) {
  bool* directions[] = {&in.up, &in.down, &in.left, &in.right};
  for (int d = 0; d < 4; ++d) {
    uint8_t& held = g.MenuHeld[d];
    held = *directions[d] ? static_cast<uint8_t>(std::min(held + 1, 255)) : 0;
    *directions[d] = held == 1 || held > kMenuRepeatAfter;
  }
}

// Merges all four records; those beyond the player count hold only Enter's bomb wish.
MenuInput ReadMenuInput(Game& g) {
  if (KeyDown(g, VK_RETURN)) g.Players[1].WantBomb = true;
  MenuInput in;
  bool bomb = false;
  for (const TPlayer& p : g.Players) {
    bomb = bomb || p.WantBomb;
    in.up = in.up || p.WantUp;
    in.down = in.down || p.WantDown;
    in.left = in.left || p.WantLeft;
    in.right = in.right || p.WantRight;
  }
  in.confirm = bomb && !g.EnterLatch;
  g.EnterLatch = bomb;
  if (g.Options.ResponsiveKeys) StepOncePerPress(g, in);
  return in;
}

void ApplyMenuInput(Game& g, const MenuInput& in) {
  switch (g.GameScreen) {
    case scrLogo:
    case scrTitle:
      if (in.confirm) {
        ++g.GameScreen;
        g.SetTimer(TimerId::IntroTimer, false);
        g.SetTimer(TimerId::IntroTimer, true);
      }
      break;
    case scrMainMenu:
      if (in.up && g.MenuItem > 0) --g.MenuItem;
      if (in.down && g.MenuItem < 3) ++g.MenuItem;
      if (in.confirm) MenuActivate(g);
      break;
    case scrRoundSetup:
      if (in.up && g.LevelNumber < g.LevelCount) ++g.LevelNumber;
      if (in.down && g.LevelNumber > 1) --g.LevelNumber;
      if (in.right && g.LastPlayer < 3) ++g.LastPlayer;
      if (in.left && g.LastPlayer > 1) --g.LastPlayer;
      if (in.confirm) StartRound(g);
      break;
    case scrWinner:
      if (in.confirm) LeaveWinner(g);
      break;
    case scrCredits:
      if (in.confirm) BackToMenu(g);
      break;
    default:
      break;
  }
}

}  // namespace

void JoyOpen(Game& g, TJoystick& joystick, uint8_t id) {
  joystick = TJoystick{};
  joystick.Id = id;
  if (g.platform.joysticks.joyGetDevCapsA(id, joystick.Caps) == JOYERR_NOERROR) {
    joystick.Valid = true;
    joystick.Present = true;
  }
}

void JoyPoll(Game& g, TJoystick& joystick) {
  TJoystick& j = joystick;
  j.Valid = false;
  j.ButtonsHeld = {};
  j.Left = j.Right = j.Up = j.Down = false;
  if (!j.Present) return;
  if (g.platform.joysticks.joyGetPos(j.Id, j.Info) != JOYERR_NOERROR) return;
  j.Valid = true;
  for (int n = 0; n < 4; ++n) j.ButtonsHeld[n] = (j.Info.wButtons & (1u << n)) != 0;
  // The outer quarter of each axis counts; a reading exactly on the boundary is neutral.
  uint32_t qx = (j.Caps.wXmax - j.Caps.wXmin) >> 2;
  uint32_t qy = (j.Caps.wYmax - j.Caps.wYmin) >> 2;
  j.Left = j.Info.wXpos < j.Caps.wXmin + qx;
  j.Right = j.Info.wXpos > j.Caps.wXmax - qx;
  j.Up = j.Info.wYpos < j.Caps.wYmin + qy;
  j.Down = j.Info.wYpos > j.Caps.wYmax - qy;
}

void SchrittTimerTimer(Game& g) {
  if (Holds(g, RoundPart::Sampler)) return;
  Readings readings;
  for (int i = 0; i <= g.LastPlayer; ++i) readings[i] = ReadPlayer(g, g.Players[i]);
  SampleWishes(g, readings);
  const bool menu = g.GameScreen != scrPlay;  // in play the frame consumes the wishes
  MenuInput in = menu ? ReadMenuInput(g) : MenuInput{};
  // Before the menu acts: entering the editor switches the sampler, and with it the latch, off.
  g.platform.keyboard.Sampled(g.Options.ResponsiveKeys != 0);
  if (menu) ApplyMenuInput(g, in);
}

}  // namespace tillo
