// The arena: CPU players against each other, against a random walker and against a scripted
// person (bench/scripted_person.h), headless and at full speed, on the shipped levels, with a
// table per pairing and level. With no arguments it plays the measurement of bench/README.md:
// a session of 20 rounds of every pairing on every level.
//
//   arena [--rounds N] [--session N] [--levels 1,2,...] [--pairings hard-random,...]
//         [--seed S] [--jobs J] [--limit SECONDS] [--rules classic|powerups]
//
// The rounds of a level are played in sessions of --session rounds (20 unless told), one after
// the other by the same CPU players, as in the game. Seats turn with each session (and level),
// so every strength starts from every corner. A round still going at the time limit (5
// minutes of game time unless --limit says otherwise) counts as unfinished (no winner) and is
// left with Escape.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arena_round.h"
#include "bots/cpu_players.h"
#include "levels/level_files.h"
#include "platform/file_io.h"

namespace {

using tillo::Strength;

// Deaths up to this far into a round count as early: before any CPU player tires.
constexpr double kEarlySeconds = 30;

// The game's words for the strengths, and the arena's own for its random walker.
const char* Name(Strength s) {
  return s == Strength::kRandom ? "random" : tillo::StrengthName(s);
}

bool Parse(const std::string& word, Strength& s) {
  for (Strength c : {Strength::kEasy, Strength::kNormal, Strength::kHard, Strength::kRandom,
                     Strength::kPerson}) {
    if (word == Name(c)) {
      s = c;
      return true;
    }
  }
  return false;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

struct Tally {
  int rounds = 0, draws = 0, unfinished = 0, within2min = 0;
  double totalSeconds = 0, longest = 0;
  std::vector<int> wins, deaths, selfKills, earlyDeaths;  // per slot of the pairing
  // Per place in a session: the rounds played there, the sum of their lengths and squares.
  std::vector<int> atPlace;
  std::vector<double> placeSeconds, placeSquares;
};

struct Task {
  std::vector<Strength> pairing;
  int level;
  Tally tally;
};

void Play(const std::string& folder, Task& task, int rounds, int session, uint32_t seed,
          double limit, uint8_t rules) {
  size_t n = task.pairing.size();
  Tally& t = task.tally;
  t.wins.assign(n, 0);
  t.deaths.assign(n, 0);
  t.selfKills.assign(n, 0);
  t.earlyDeaths.assign(n, 0);
  t.atPlace.assign(session, 0);
  t.placeSeconds.assign(session, 0);
  t.placeSquares.assign(session, 0);
  for (int first = 0; first < rounds; first += session) {
    // Slot j sits in seat (j + turn) % n for the whole session.
    int turn = task.level + first / session;
    std::vector<Strength> seats(n);
    for (size_t j = 0; j < n; ++j) seats[(j + turn) % n] = task.pairing[j];
    tillo::ArenaSession play(
        folder, seats, seed * 7919u + static_cast<uint32_t>(task.level * 100003 + first), rules);
    for (int r = first; r < std::min(rounds, first + session); ++r) {
      tillo::RoundResult res = play.PlayRound(task.level, limit);
      ++t.rounds;
      t.totalSeconds += res.seconds;
      t.longest = std::max(t.longest, res.seconds);
      ++t.atPlace[r - first];
      t.placeSeconds[r - first] += res.seconds;
      t.placeSquares[r - first] += res.seconds * res.seconds;
      if (!res.finished) ++t.unfinished;
      if (res.finished && res.seconds <= 120.0) ++t.within2min;
      if (res.finished && res.winner == 0) ++t.draws;
      for (size_t j = 0; j < n; ++j) {
        size_t seat = (j + turn) % n;
        if (res.winner == static_cast<int>(seat) + 1) ++t.wins[j];
        t.deaths[j] += res.died[seat];
        t.selfKills[j] += res.selfKill[seat];
        t.earlyDeaths[j] += res.died[seat] && res.diedAt[seat] <= kEarlySeconds;
      }
    }
  }
}

std::string PairingName(const std::vector<Strength>& p) {
  std::string name;
  for (Strength s : p) name += std::string(name.empty() ? "" : "-") + Name(s);
  return name;
}

void PrintTable(const std::vector<Task*>& tasks) {
  const std::vector<Strength>& p = tasks.front()->pairing;
  std::printf("\n%s\n", PairingName(p).c_str());
  std::printf("| level |");
  for (size_t j = 0; j < p.size(); ++j) std::printf(" %s wins |", Name(p[j]));
  std::printf(" draws | unfinished |");
  for (size_t j = 0; j < p.size(); ++j) std::printf(" %s self-kills/deaths |", Name(p[j]));
  std::printf(" mean s | longest s | within 2 min |\n|---|");
  for (size_t j = 0; j < 2 * p.size() + 5; ++j) std::printf("---|");
  std::printf("\n");
  Tally all;
  all.wins.assign(p.size(), 0);
  all.deaths.assign(p.size(), 0);
  all.selfKills.assign(p.size(), 0);
  all.earlyDeaths.assign(p.size(), 0);
  size_t places = 0;  // rounds a session has (the last one may be shorter)
  for (Task* task : tasks) {
    const std::vector<int>& at = task->tally.atPlace;
    while (places < at.size() && at[places] > 0) ++places;
  }
  all.atPlace.assign(tasks.front()->tally.atPlace.size(), 0);
  all.placeSeconds.assign(all.atPlace.size(), 0);
  all.placeSquares.assign(all.atPlace.size(), 0);
  auto row = [&](const char* label, const Tally& t) {
    std::printf("| %s |", label);
    for (int w : t.wins) std::printf(" %d |", w);
    std::printf(" %d | %d |", t.draws, t.unfinished);
    for (size_t j = 0; j < t.wins.size(); ++j) std::printf(" %d/%d |", t.selfKills[j], t.deaths[j]);
    std::printf(" %.1f | %.1f | %.1f %% |\n", t.rounds ? t.totalSeconds / t.rounds : 0.0, t.longest,
                t.rounds ? 100.0 * t.within2min / t.rounds : 0.0);
  };
  for (Task* task : tasks) {
    const Tally& t = task->tally;
    row(std::to_string(task->level).c_str(), t);
    all.rounds += t.rounds;
    all.draws += t.draws;
    all.unfinished += t.unfinished;
    all.within2min += t.within2min;
    for (size_t k = 0; k < all.atPlace.size(); ++k) {
      all.atPlace[k] += t.atPlace[k];
      all.placeSeconds[k] += t.placeSeconds[k];
      all.placeSquares[k] += t.placeSquares[k];
    }
    all.totalSeconds += t.totalSeconds;
    all.longest = std::max(all.longest, t.longest);
    for (size_t j = 0; j < p.size(); ++j) {
      all.wins[j] += t.wins[j];
      all.deaths[j] += t.deaths[j];
      all.selfKills[j] += t.selfKills[j];
      all.earlyDeaths[j] += t.earlyDeaths[j];
    }
  }
  row("all", all);
  // Whether the CPU players carry anything from round to round: the mean length of the first
  // and the last round of a session, and of the first and last fifth, with standard errors.
  auto mean = [&](size_t from, size_t to) {
    int count = 0;
    double sum = 0, squares = 0;
    for (size_t k = from; k < to; ++k) {
      count += all.atPlace[k];
      sum += all.placeSeconds[k];
      squares += all.placeSquares[k];
    }
    double m = count ? sum / count : 0;
    double sd = count > 1 ? std::sqrt(std::max(0.0, (squares - count * m * m) / (count - 1))) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s ± %.1f (%d)", m, count ? sd / std::sqrt(count) : 0,
                  count);
    return std::string(text);
  };
  size_t fifth = std::max<size_t>(1, places / 5);
  std::printf("session round 1: %s, round %zu: %s; rounds 1-%zu: %s, rounds %zu-%zu: %s\n",
              mean(0, 1).c_str(), places, mean(places - 1, places).c_str(), fifth,
              mean(0, fifth).c_str(), places - fifth + 1, places,
              mean(places - fifth, places).c_str());
  if (p.size() == 2) {
    int decided = all.wins[0] + all.wins[1];
    std::printf("%s wins %.1f %% of all rounds, %.1f %% of the decided ones\n", Name(p[0]),
                all.rounds ? 100.0 * all.wins[0] / all.rounds : 0.0,
                decided ? 100.0 * all.wins[0] / decided : 0.0);
  }
  for (size_t j = 0; j < p.size(); ++j) {
    if (j > 0 && p[j] == p[j - 1]) continue;
    int deaths = 0, self = 0, early = 0;
    for (size_t k = 0; k < p.size(); ++k) {
      if (p[k] == p[j])
        deaths += all.deaths[k], self += all.selfKills[k], early += all.earlyDeaths[k];
    }
    std::printf("%s: self-kills %.1f %% of its deaths; %d of %d deaths in the first %.0f s\n",
                Name(p[j]), deaths ? 100.0 * self / deaths : 0.0, early, deaths, kEarlySeconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20, session = 20, jobs = 1;
  uint32_t seed = 1;
  double limit = 300;
  uint8_t rules = 0;
  std::string levelList,
      pairingList =
          "hard-random,normal-random,easy-random,hard-normal,hard-easy,normal-easy,"
          "hard-hard-hard-hard,normal-normal-normal-normal,easy-easy-easy-easy";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "arena: %s needs a value\n", arg.c_str());
      return 2;
    }
    std::string value = argv[++i];
    if (arg == "--rounds") {
      rounds = std::atoi(value.c_str());
    } else if (arg == "--session") {
      session = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--levels") {
      levelList = value;
    } else if (arg == "--pairings") {
      pairingList = value;
    } else if (arg == "--seed") {
      seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (arg == "--jobs") {
      jobs = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--limit") {
      limit = std::atof(value.c_str());
    } else if (arg == "--rules") {
      rules = value == "powerups" ? 1 : 0;
    } else {
      std::fprintf(stderr, "arena: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  std::string folder = std::string(TILLO_GAME_DIR) + "/";
  std::vector<int> levels;
  if (levelList.empty()) {
    for (int n = 1; tillo::FileExists(folder + "Levels/Level" + std::to_string(n) + ".ptl"); ++n)
      levels.push_back(n);
  } else {
    for (const std::string& n : Split(levelList, ',')) levels.push_back(std::atoi(n.c_str()));
  }
  std::vector<std::vector<Strength>> pairings;
  for (const std::string& name : Split(pairingList, ',')) {
    std::vector<Strength> p;
    for (const std::string& word : Split(name, '-')) {
      Strength s;
      if (!Parse(word, s)) {
        std::fprintf(stderr, "arena: unknown strength %s\n", word.c_str());
        return 2;
      }
      p.push_back(s);
    }
    if (p.size() < 2 || p.size() > 4) {
      std::fprintf(stderr, "arena: %s: two to four players\n", name.c_str());
      return 2;
    }
    pairings.push_back(p);
  }
  if (levels.empty()) {
    std::fprintf(stderr, "arena: no levels in %sLevels\n", folder.c_str());
    return 2;
  }

  std::vector<Task> tasks;
  for (const auto& p : pairings) {
    for (int level : levels) tasks.push_back({p, level, {}});
  }
  std::atomic<size_t> next = 0;
  std::vector<std::thread> workers;
  for (int j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < tasks.size();)
        Play(folder, tasks[i], rounds, session, seed, limit, rules);
    });
  }
  for (std::thread& w : workers) w.join();

  std::printf("arena: %d rounds per pairing and level in sessions of %d, seed %u, limit %.0f s\n",
              rounds, session, seed, limit);
  for (size_t i = 0; i < tasks.size(); i += levels.size()) {
    std::vector<Task*> group;
    for (size_t k = 0; k < levels.size(); ++k) group.push_back(&tasks[i + k]);
    PrintTable(group);
  }
  return 0;
}
