#include "bots/cpu_players.h"

#include "draw/overlays.h"
#include "frontend/game_options.h"
#include "frontend/options_file.h"

namespace tillo {
namespace {

// A person at the keys is "you".
constexpr const char* kLabels[2][4] = {{"du", "leicht", "mittel", "schwer"},
                                       {"you", "easy", "normal", "hard"}};
constexpr int kLabelSize = 8;  // points
constexpr Color kLabelColor{255, 220, 0, 255};
// The set-up's figures stand 32 px apart, less than a label's width: players 1 and 3 are
// labelled under their figures, 2 and 4 over them, so that neighbours never share a line.
constexpr int kLabelBelow = 243, kLabelAbove = 212;  // px

}  // namespace

const char* StrengthName(Strength s) {
  size_t i = static_cast<size_t>(s);
  return kPlaceHolderNames[i < kPlaceHolderNames.size() ? i : 0];
}

Strength StrengthNamed(const std::string& name) {
  return static_cast<Strength>(PlaceHolderNamed(name));
}

void CpuPlayers::KeepChoicesIn(const std::string& folder) {
  Options options = LoadOptions(folder);
  for (int i = 0; i < kPlayers; ++i) Choose(i, StrengthNamed(options.Get(PlaceHolderOption(i))));
  folder_ = folder;
}

void CpuPlayers::Choose(int player, Strength s) {
  if (s == Strength::kPerson) {
    bots_[player].reset();
  } else {
    bots_[player].emplace(s, seed_++);
  }
  wishes_[player] = {};
}

Strength CpuPlayers::Choice(int player) const {
  return bots_[player] ? bots_[player]->strength() : Strength::kPerson;
}

// Other options in the file (the network row) are kept as they are.
void CpuPlayers::Save() const {
  OptionValues choices;
  for (int i = 0; i < kPlayers; ++i) choices[PlaceHolderOption(i)] = StrengthName(Choice(i));
  UpdateOptions(folder_, choices);
}

bool CpuPlayers::InRound() const {
  return tillo::InRound(*game_);
}

// A round begins for the bots when a sample finds the round's screen where the sample before
// found another one. Rounds start inside a sample (the set-up's confirm), so other timers'
// ticks run between that sample and the bots' first one; only samples may tell.
void CpuPlayers::OnTimer(TimerId id) {
  if (id == TimerId::SchrittTimer) {
    bool inRound = InRound();
    for (int i = 0; i < kPlayers; ++i) {
      if (inRound && !sampledInRound_ && bots_[i]) bots_[i]->NewRound();
      wishes_[i] =
          inRound && Plays(i) && i <= game_->LastPlayer ? bots_[i]->Think(*game_, i) : Wishes{};
    }
    sampledInRound_ = inRound;
  }
  EventRelay::OnTimer(id);
}

void CpuPlayers::OnKeyDown(uint16_t virtualKey) {
  int player = virtualKey - VK_F1;
  if (game_->GameScreen == scrRoundSetup && player >= 0 && player < kPlayers) {
    size_t next = (static_cast<size_t>(Choice(player)) + 1) % kPlaceHolderNames.size();
    Choose(player, static_cast<Strength>(next));
    Save();
  }
  EventRelay::OnKeyDown(virtualKey);
}

int16_t CpuPlayers::GetKeyState(int virtualKey) {
  if (InRound()) {
    for (int i = 0; i < kPlayers; ++i) {
      if (!Plays(i)) continue;
      const Wishes& w = wishes_[i];
      const bool held[kKeysPerPlayer] = {w.left, w.right, w.up, w.down, w.bomb};
      for (int k = 0; k < kKeysPerPlayer; ++k) {
        if (game_->Players[i].Keys[k] == virtualKey) return held[k] ? int16_t(0x8000) : 0;
      }
    }
  }
  return KeyboardRelay::GetKeyState(virtualKey);
}

uint32_t CpuPlayers::joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) {
  if (InRound() && id < kPlayers && Plays(id)) return JOYERR_UNPLUGGED;
  return joysticks_.joyGetDevCapsA(id, caps);
}

uint32_t CpuPlayers::joyGetPos(uint32_t id, JOYINFO& info) {
  if (InRound() && id < kPlayers && Plays(id)) return JOYERR_UNPLUGGED;
  return joysticks_.joyGetPos(id, info);
}

std::array<bool, kPlayers> CpuPlayers::CpuPlaces() {
  return CpuPlacesInOptions(*game_);
}

void CpuPlayers::Flip() {
  if (game_ && game_->GameScreen == scrRoundSetup) {
    canvas_.SetPenColor(kLabelColor);
    canvas_.SetFont(kFontFace, kLabelSize);
    const bool german = game_->Language == 0;
    const auto& labels = kLabels[german ? 0 : 1];
    for (int i = 0; i <= game_->LastPlayer && i < kPlayers; ++i) {
      std::string label = labels[static_cast<int>(Choice(i))];
      if (Choice(i) == Strength::kPerson && personName_) {
        std::string holder = personName_(i, german);
        if (!holder.empty()) label = holder;
      }
      canvas_.TextOut(256 + 32 * i + 8 - canvas_.TextWidth(label) / 2,
                      i % 2 == 0 ? kLabelBelow : kLabelAbove, label);
    }
    canvas_.Release();
  }
  DisplayRelay::Flip();
}

}  // namespace tillo
