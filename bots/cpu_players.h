// Who plays: a layer at the platform seam that lets CPU players press keys. It sits between
// the recorder and the game. Events pass through it to the game; at each input sample of a
// round it lets every CPU player think and then answers that player's five keys with its
// wishes, and reads that player's joystick as unplugged. Because the recorder records what
// the keys answered, a round with CPU players replays without them. On the round set-up, F1
// to F4 cycle player 1 to 4 through person and the CPU strengths, shown under each figure and
// kept in tillo.ini.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "bots/bot.h"
#include "platform/display_relay.h"
#include "platform/event_relay.h"
#include "state/game.h"

namespace tillo {

inline constexpr uint16_t VK_F1 = 112;

// The word tillo.ini keeps for a strength, one of kPlaceHolderNames.
const char* StrengthName(Strength s);
// The strength a tillo.ini word names; anything else is a person.
Strength StrengthNamed(const std::string& name);

class CpuPlayers : public EventRelay,
                   public KeyboardRelay,
                   public Joysticks,
                   public DisplayRelay,
                   public PlaceHolders {
 public:
  // `real`: the devices the person uses and the display the set-up is shown on.
  // `seed` starts the bots' own dice.
  CpuPlayers(Keyboard& keys, Joysticks& joysticks, Display& display, Canvas& canvas,
             uint32_t seed = 1)
      : KeyboardRelay(keys),
        DisplayRelay(display),
        joysticks_(joysticks),
        canvas_(canvas),
        seed_(seed) {}
  // The game whose screen the bots read, and the sink events go on to.
  void Attach(const Game& game, FormEvents& next) {
    game_ = &game;
    EventRelay::Attach(next);
  }
  // Reads the choices from tillo.ini in `folder` and saves them there on every change; a
  // missing or broken file means all persons.
  void KeepChoicesIn(const std::string& folder);
  void Choose(int player, Strength s);
  Strength Choice(int player) const;
  // Tells which places a machine elsewhere plays: a CPU player chosen for such a place waits
  // until that machine leaves, then plays it at once, in a running round too.
  void SetPlayedElsewhere(std::function<bool(int place)> elsewhere) {
    elsewhere_ = std::move(elsewhere);
  }
  // Who holds a person's place, as the set-up shows it; "" (or none given) is the person at
  // this keyboard.
  void NamePersons(std::function<std::string(int place, bool german)> name) {
    personName_ = std::move(name);
  }

  // FormEvents
  void OnTimer(TimerId id) override;
  void OnKeyDown(uint16_t virtualKey) override;

  // Keyboard and joysticks: a CPU player's own during a round, the devices otherwise.
  int16_t GetKeyState(int virtualKey) override;
  uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) override;
  uint32_t joyGetPos(uint32_t id, JOYINFO& info) override;

  // Display: passes through; the set-up gets the choices drawn under its figures.
  void Flip() override;

  // The places chosen for CPU players, as tillo.ini keeps the choices: read through the game's
  // files at the round's start, so that its journal holds them.
  std::array<bool, kPlayers> CpuPlaces() override;

 private:
  bool InRound() const;
  bool Plays(int player) const { return bots_[player] && !(elsewhere_ && elsewhere_(player)); }
  void Save() const;

  Joysticks& joysticks_;
  Canvas& canvas_;
  const Game* game_ = nullptr;
  std::array<std::optional<Bot>, kPlayers> bots_;  // none: a person
  std::array<Wishes, kPlayers> wishes_{};
  std::function<bool(int)> elsewhere_;
  bool sampledInRound_ = false;  // what the last input sample found, to tell a round's start
  std::string folder_;           // where tillo.ini is kept, "" for nowhere
  uint32_t seed_;
  std::function<std::string(int, bool)> personName_;
};

}  // namespace tillo
