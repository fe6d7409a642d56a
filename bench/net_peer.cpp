// One machine of a network session without a window, on the real clock, with scripted players:
// the pieces bench/net_session.py starts four of, through a relay that delays and loses
// packets. It prints what the session measured as "name value" lines when it ends.
//   net_peer --host PORT --folder GAME_DIR --rounds N      hosts, plays N rounds, then leaves
//   net_peer --join ADDRESS:PORT --folder GAME_DIR         plays until the host leaves
//   net_peer --join ADDRESS:PORT --folder GAME_DIR --checks N   leaves after N hash checks
// Each place played here walks a random direction for a few samples, rests, and now and then
// lays a bomb; the host also walks its menus with Enter. Each machine times each walk from its
// key going down to its figure's first step on its screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/machine.h"
#include "journal/replayer.h"
#include "journal/state_snapshot.h"
#include "platform/file_io.h"
#include "play/input.h"

namespace tillo {
namespace {

constexpr uint64_t kLongestRoundMs = 20000;

uint64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class ClockForm : public Form {
 public:
  Timers& timers() override { return timers_; }
  uint64_t NowMs() const override { return now; }
  void SetCursor(Cursor) override {}
  void Close(int) override { closed = true; }
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "net_peer: %s\n", message.c_str());
  }
  void Place(int, int) override {}
  int ScreenWidth() const override { return 1920; }
  int ScreenHeight() const override { return 1080; }

  uint64_t now = RealMs();
  bool closed = false;

 private:
  Timers timers_;
};

class ScriptKeys : public Keyboard {
 public:
  int16_t GetKeyState(int vk) override { return down.count(vk) ? int16_t(0x8000) : 0; }
  std::set<int> down;
};

class Unplugged : public Joysticks {
 public:
  uint32_t joyGetDevCapsA(uint32_t, JOYCAPSA&) override { return JOYERR_UNPLUGGED; }
  uint32_t joyGetPos(uint32_t, JOYINFO&) override { return JOYERR_UNPLUGGED; }
};

class Folder : public System {
 public:
  explicit Folder(std::string folder) : folder_(std::move(folder)) {}
  std::string ProgramFolder() override { return folder_; }
  uint16_t GetSystemDefaultLangID() override { return 1033; }
  uint32_t Counter() override { return static_cast<uint32_t>(RealMs()); }

 private:
  std::string folder_;
};

// Reads the levels, writes nothing.
class ReadOnly : public DiskFiles {
 public:
  bool ReplaceFile(const std::string&, std::span<const uint8_t>) override { return true; }
};

// One scripted player: walks, rests, bombs.
struct Walker {
  int place = 0;
  int direction = -1;    // 0..3 while walking
  uint64_t untilMs = 0;  // the current walk or rest ends
  bool bomb = false;
  bool timed = false;      // this walk has been timed (or could not be)
  bool timing = false;     // its key is down, the figure has not stepped yet
  uint64_t pressedMs = 0;  // when the walk's key went down
  int fromX = 0, fromY = 0;
};

struct Stats {
  std::vector<uint64_t> delays;  // ms from a walk's key down to the figure's first step
};

void Script(Walker& w, std::mt19937& random, uint64_t now) {
  if (now < w.untilMs) return;
  std::uniform_int_distribution<int> walkMs(240, 600), restMs(240, 720), dir(0, 3), coin(0, 9);
  if (w.direction >= 0) {
    w.direction = -1;
    w.untilMs = now + restMs(random);
    w.bomb = coin(random) < 5;
  } else {
    w.direction = dir(random);
    w.untilMs = now + walkMs(random);
    w.bomb = false;
    w.timed = w.timing = false;
  }
}

void Press(const Walker& w, const GameState& keysOf, int set, std::set<int>& down) {
  const auto& keys = keysOf.Players[set].Keys;
  if (w.direction >= 0) down.insert(keys[w.direction]);
  if (w.bomb) down.insert(keys[4]);
}

int Run(bool hosting, const std::string& where, const std::string& folder, int rounds, int sets,
        uint64_t checks) {
  NullOutputs nothing;
  ClockForm form;
  ScriptKeys keyboard;
  Unplugged joysticks;
  Folder system(folder);
  ReadOnly files;
  Machine machine({.display = nothing,
                   .images = nothing,
                   .canvas = nothing,
                   .form = form,
                   .keyboard = keyboard,
                   .joysticks = joysticks,
                   .sound = nothing,
                   .system = system,
                   .files = files});
  Game& game = machine.game();
  NetSession& net = machine.net();
  machine.Start();
  net.LoadRow(folder);  // its row is saved there, not in the folder it was started from
  net.Preset(hosting ? kNetHost : kNetJoin, where);
  net.Network()->LocalSets = sets;
  game.Controls.CheckBox1 = false;
  net.OnButtonClick(1);
  if (hosting ? !net.host() : !net.join()) {
    std::fprintf(stderr, "net_peer: %s\n", net.Network()->Message.c_str());
    return 1;
  }
  std::mt19937 random(static_cast<uint32_t>(RealMs()));
  std::vector<Walker> walkers(sets);
  Stats stats;
  int played = 0;
  uint64_t roundStart = 0, doneMs = 0, started = RealMs(), lastPrint = started;
  uint8_t lastScreen = scrSettings;
  uint32_t rtt = 0;         // ENet's last estimate while the session ran
  uint64_t welcomedMs = 0;  // from the start button to the welcome, once it came
  while (!form.closed) {
    form.now = RealMs();
    if (!hosting && net.replay() && !welcomedMs) welcomedMs = form.now - started;
    if (!hosting && checks && net.HashChecks() >= checks) {
      std::printf("welcome_ms %llu\nhash_checks %llu\n",
                  static_cast<unsigned long long>(welcomedMs),
                  static_cast<unsigned long long>(net.HashChecks()));
      return 0;
    }
    const GameState* shown = hosting ? &game : net.replay() ? &net.replay()->game() : nullptr;
    if (!hosting && !net.join()) break;  // the host has gone (or refused us)
    if (!hosting && net.replay()) rtt = net.join()->RoundTripMs();
    keyboard.down.clear();
    if (shown && shown->GameScreen == scrPlay) {
      for (int i = 0; i < sets; ++i) {
        Walker& w = walkers[i];
        int place = hosting ? i : 0;
        if (!hosting) {
          for (int p = 0; p < kPlaces; ++p) {
            if (net.join()->Places() & (1 << p)) place = p, p = kPlaces;
          }
          place += i;
        }
        const TPlayer& figure = shown->Players[place];
        Script(w, random, form.now);
        bool started = false;
        if (w.direction >= 0 && !w.timed && !figure.Dead) {
          started = true;
          w.timed = w.timing = true;
          w.pressedMs = form.now;
          w.fromX = figure.X;
          w.fromY = figure.Y;
        }
        if (w.timing && (figure.X != w.fromX || figure.Y != w.fromY)) {
          stats.delays.push_back(form.now - w.pressedMs);
          w.timing = false;
        }
        // A walk into a wall never steps.
        if (w.timing && form.now > w.pressedMs + 1000) w.timing = false;
        Press(w, game, i, keyboard.down);
        if (started) net.OnKeyDown(game.Players[i].Keys[w.direction]);  // as a window reports it
      }
    }
    if (hosting) {
      uint8_t screen = game.GameScreen;
      if (screen == scrPlay && lastScreen != scrPlay) roundStart = form.now;
      if (screen == scrWinner && lastScreen != scrWinner) ++played;
      // A round of figures that keep out of each other's way ends after a while.
      if (screen == scrPlay && form.now > roundStart + kLongestRoundMs) {
        ++played;
        net.OnKeyDown(VK_ESCAPE);
      }
      lastScreen = screen;
      if (played >= rounds && !doneMs) doneMs = form.now;
      if (doneMs && form.now > doneMs + 2 * kHashEveryMs) break;
      bool menu = screen != scrPlay && screen != scrSettings;
      if (menu && !doneMs && form.now / 240 % 2) keyboard.down.insert(VK_RETURN);
    }
    while (auto id = form.timers().TakeDue(form.now)) net.OnTimer(*id);
    if (form.now > lastPrint + 10000) {
      lastPrint = form.now;
      std::fprintf(stderr, "net_peer %s: %d rounds, %llu s\n", hosting ? "host" : "join", played,
                   static_cast<unsigned long long>((form.now - started) / 1000));
    }
    std::optional<uint64_t> due = form.timers().NextDue();
    uint64_t wait = due && *due > form.now ? std::min<uint64_t>(*due - form.now, 5) : 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
  uint64_t seconds = std::max<uint64_t>(1, (RealMs() - started) / 1000);
  std::string delays;
  for (uint64_t d : stats.delays) delays += (delays.empty() ? "" : ",") + std::to_string(d);
  std::printf("delays_ms %s\n", delays.c_str());
  if (hosting) {
    std::printf("rounds %d\nhashes_sent %llu\ndropped %llu\nseconds %llu\n", played,
                static_cast<unsigned long long>(net.host()->HashesSent()),
                static_cast<unsigned long long>(net.host()->Dropped()),
                static_cast<unsigned long long>(seconds));
    return 0;
  }
  std::printf("rtt_ms %u\n", rtt);
  std::sort(stats.delays.begin(), stats.delays.end());
  uint64_t median = stats.delays.empty() ? 0 : stats.delays[stats.delays.size() / 2];
  std::printf("hash_checks %llu\nended %d\nmessage %s\ndelay_median_ms %llu\ndelay_samples %zu\n",
              static_cast<unsigned long long>(net.HashChecks()), static_cast<int>(net.ended()),
              net.Network() ? net.Network()->Message.c_str() : "",
              static_cast<unsigned long long>(median), stats.delays.size());
  return net.ended() == NetWhy::HostLeft ? 0 : 1;
}

}  // namespace
}  // namespace tillo

int main(int argc, char** argv) {
  bool hosting = false;
  std::string where, folder;
  int rounds = 1, sets = 1;
  uint64_t checks = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--host") {
      hosting = true;
      where = argv[i + 1];
    } else if (flag == "--join") {
      where = argv[i + 1];
    } else if (flag == "--folder") {
      folder = argv[i + 1];
    } else if (flag == "--rounds") {
      rounds = std::atoi(argv[i + 1]);
    } else if (flag == "--sets") {
      sets = std::atoi(argv[i + 1]);
    } else if (flag == "--checks") {
      checks = std::strtoull(argv[i + 1], nullptr, 10);
    }
  }
  if (where.empty() || folder.empty()) {
    std::fprintf(stderr,
                 "usage: net_peer --host PORT|--join ADDRESS:PORT --folder GAME_DIR "
                 "[--rounds N] [--sets N] [--checks N]\n");
    return 2;
  }
  if (folder.back() != '/') folder += '/';
  // The session remembers its row in tillo.ini: in a folder of this peer's own, with the game's
  // levels beside it, so the game folder stays as the build left it.
  std::string own = (std::filesystem::temp_directory_path() / "tillo-net-peer-XXXXXX").string();
  if (!mkdtemp(own.data())) return 1;
  std::filesystem::create_directory_symlink(folder + "Levels", own + "/Levels");
  int status = tillo::Run(hosting, where, own + "/", rounds, sets, checks);
  std::filesystem::remove_all(own);
  return status;
}
