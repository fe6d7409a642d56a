/*
 * Runs arena rounds on a Machine built without a journal. A QuietMachine serves as its window,
 * keyboard, joysticks, system and files, and NullOutputs takes the display, images, canvas and
 * sound. Time is virtual: the session takes the next due timer, sets nowMs to it and hands that
 * timer to the machine's events, so rounds run as fast as the host allows. Scripted persons fill
 * held just before each SchrittTimer, and GetKeyState answers from it. Deaths and the persons'
 * view are read after each FrameTimer.
 */
#include "arena_round.h"

#include <cstdio>
#include <cstdlib>

#include "app/machine.h"
#include "core/startup.h"
#include "frontend/settings_window.h"
#include "journal/replayer.h"
#include "levels/level_files.h"
#include "platform/file_io.h"
#include "play/input.h"
#include "play/rounds.h"
#include "scripted_person.h"
#include "state/game.h"

namespace tillo {
namespace {

// The window, keyboard and system of a session nobody watches: no key is down but Enter when
// the runner presses it, no joystick is plugged in, time passes only when the runner says so,
// and files are read but never written.
class QuietMachine : public Form, public Keyboard, public Joysticks, public System, public Files {
 public:
  QuietMachine(std::string folder, uint32_t seed) : folder_(std::move(folder)), seed_(seed) {}

  Timers& timers() override { return timers_; }
  // Only the session's timer loop moves nowMs, so the game's clock stands still between ticks.
  uint64_t NowMs() const override { return nowMs; }
  void SetCursor(Cursor) override {}
  void Close(int) override {}
  void ShowError(const std::string&) override {}
  void Place(int, int) override {}
  int ScreenWidth() const override { return kDisplayWidth; }
  int ScreenHeight() const override { return kDisplayHeight; }

  // 0x8000, the high bit, reports a key as down. Enter answers on any screen, but the persons'
  // keys count only on the play screen and only once game is set.
  int16_t GetKeyState(int key) override {
    if (enter && key == VK_RETURN) return int16_t(0x8000);
    for (int i = 0; game && game->GameScreen == scrPlay && i < kPlayers; ++i) {
      const Wishes& w = held[i];
      // Keys[k] is matched against this order, so the order here must stay the order of each
      // player's key slots.
      const bool down[kKeysPerPlayer] = {w.left, w.right, w.up, w.down, w.bomb};
      for (int k = 0; k < kKeysPerPlayer; ++k) {
        if (game->Players[i].Keys[k] == key && down[k]) return int16_t(0x8000);
      }
    }
    return 0;
  }
  uint32_t joyGetDevCapsA(uint32_t, JOYCAPSA&) override { return JOYERR_UNPLUGGED; }
  uint32_t joyGetPos(uint32_t, JOYINFO&) override { return JOYERR_UNPLUGGED; }

  std::string ProgramFolder() override { return folder_; }
  uint16_t GetSystemDefaultLangID() override { return 1033; }
  uint32_t Counter() override { return seed_; }

  std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path,
                                                    size_t maxBytes) override {
    return tillo::ReadFileStart(path, maxBytes);
  }
  bool FileExists(const std::string& path) override { return tillo::FileExists(path); }
  // Writes report success without touching the disk, so the game's saves neither fail nor change
  // the game folder.
  bool ReplaceFile(const std::string&, std::span<const uint8_t>) override { return true; }

  uint64_t nowMs = 0;
  // ToRound toggles this, so Enter reads down and up on alternate input samples.
  bool enter = false;
  const GameState* game = nullptr;
  std::array<Wishes, kPlayers> held{};  // the scripted persons' keys

 private:
  std::string folder_;
  uint32_t seed_;
  Timers timers_;
};

}  // namespace

struct ArenaSession::Parts {
  Parts(const std::string& folder, const std::vector<Strength>& seats, uint32_t seed, uint8_t rules)
      : machine(folder, seed),
        built({.display = nothing,
               .images = nothing,
               .canvas = nothing,
               .form = machine,
               .keyboard = machine,
               .joysticks = machine,
               .sound = nothing,
               .system = machine,
               .files = machine},
              {.cpuSeed = seed, .journal = false}),
        players(seats.size()) {
    // Wired before Start, so any key query from then on can see the game's players.
    machine.game = &game;
    for (size_t i = 0; i < seats.size(); ++i) {
      // Seat i gets its strength, and a kPerson seat also gets a ScriptedPerson seeded from the
      // session seed and the seat: seed 1 at seat 2 gives 1 * 31 + 2 = 33.
      cpus.Choose(static_cast<int>(i), seats[i]);
      if (seats[i] == Strength::kPerson) persons[i].emplace(seed * 31u + static_cast<uint32_t>(i));
    }
    built.Start();
    game.Options.Rules = rules;
    Button1Click(game);
  }

  // Delivers the next timer tick due, up to `limit`; false: none is due by then.
  bool Tick(uint64_t limit, TimerId& id) {
    std::optional<uint64_t> due = machine.timers().NextDue();
    if (!due || *due > limit) return false;
    machine.nowMs = *due;
    std::optional<TimerId> taken = machine.timers().TakeDue(machine.nowMs);
    // A due time that yields no timer still counts as progress and leaves id as it was.
    if (!taken) return true;
    id = *taken;
    built.events().OnTimer(id);
    return true;
  }

  // From whatever screen the game shows, Enter pressed and let go on alternate input samples
  // until a round of `level` runs.
  void ToRound(int level) {
    // Each pass flips Enter, then runs timers up to and including the next SchrittTimer, so the
    // game samples input once in the new state. After 100 passes without reaching the play screen,
    // the run aborts.
    for (int samples = 0; game.GameScreen != scrPlay; ++samples) {
      if (samples > 100) {
        std::fprintf(stderr, "arena: the menus did not lead to a round\n");
        std::abort();
      }
      if (game.GameScreen == scrRoundSetup) {
        game.LevelNumber = static_cast<uint8_t>(level);
        // A count of 2 players gives 1, since LastPlayer is an index from 0.
        game.LastPlayer = static_cast<uint8_t>(players - 1);
      }
      machine.enter = !machine.enter;
      for (TimerId id{}; Tick(UINT64_MAX, id) && id != TimerId::SchrittTimer;) {
      }
    }
    // Enter is let go, so the round does not start with it held.
    machine.enter = false;
  }

  // Declared before machine and built, and those before the references below. Members are
  // destroyed in reverse order, so whatever built refers to outlives it.
  NullOutputs nothing;
  QuietMachine machine;
  Machine built;
  CpuPlayers& cpus = built.cpus();
  Game& game = built.game();
  size_t players;
  std::array<std::optional<ScriptedPerson>, kPlayers> persons;  // none: a CPU player
};

ArenaSession::ArenaSession(const std::string& gameFolder, const std::vector<Strength>& seats,
                           uint32_t seed, uint8_t rules)
    : parts_(std::make_unique<Parts>(gameFolder, seats, seed, rules)) {}

// Defined here, where Parts is complete, as unique_ptr's deleter needs.
ArenaSession::~ArenaSession() = default;

RoundResult ArenaSession::PlayRound(int level, double limitSeconds,
                                    const std::function<void(const GameState&)>& beforeSample) {
  Parts& p = *parts_;
  Game& game = p.game;
  p.ToRound(level);
  RoundResult result;
  // limit is absolute on the virtual clock: a start at 12000 ms with 300 s gives 312000 ms.
  uint64_t start = p.machine.nowMs, limit = start + static_cast<uint64_t>(limitSeconds * 1000);
  Timers& timers = p.machine.timers();
  for (auto& person : p.persons) {
    if (person) person->NewRound();
  }
  while (game.GameScreen == scrPlay) {
    std::optional<uint64_t> due = timers.NextDue();
    if (!due || *due > limit) break;
    p.machine.nowMs = *due;
    std::optional<TimerId> id = timers.TakeDue(p.machine.nowMs);
    if (!id) continue;
    // A death is found by comparing Dead before and after this tick.
    std::array<bool, kPlayers> dead{};
    for (int i = 0; i < kPlayers; ++i) dead[i] = game.Players[i].Dead;
    if (*id == TimerId::SchrittTimer && beforeSample) beforeSample(game);
    if (*id == TimerId::SchrittTimer) {
      for (size_t i = 0; i < p.players; ++i) {
        // Persons decide just before the SchrittTimer is delivered, so that sample reads the keys
        // they chose.
        if (p.persons[i])
          p.machine.held[i] = p.persons[i]->Decide(game, static_cast<int>(i), p.machine.nowMs);
      }
    }
    p.built.events().OnTimer(*id);
    if (*id == TimerId::SchrittTimer) ++result.samples;
    if (*id != TimerId::FrameTimer) continue;
    for (auto& person : p.persons) {
      if (person) person->See(game, p.machine.nowMs);
    }
    for (size_t i = 0; i < p.players; ++i) {
      const TPlayer& player = game.Players[i];
      if (dead[i] || !player.Dead) continue;
      result.died[i] = true;
      result.diedAt[i] = static_cast<double>(p.machine.nowMs - start) / 1000.0;
      // KilledBy holds a seat number from 1, so seat i killed itself when the value is i + 1.
      result.selfKill[i] = game.KilledBy[i] == i + 1;
    }
  }
  // Any screen other than the winner screen when the loop ends counts as unfinished.
  result.finished = game.GameScreen == scrWinner;
  result.winner = result.finished ? game.Winner : 0;
  result.seconds = static_cast<double>(p.machine.nowMs - start) / 1000.0;
  // Cleared so that no key from this round carries into the menus before the next one.
  p.machine.held = {};
  // Escape leaves a round still running at the limit, so the next ToRound starts from the menus.
  if (game.GameScreen == scrPlay) p.built.events().OnKeyDown(VK_ESCAPE);
  return result;
}

}  // namespace tillo
