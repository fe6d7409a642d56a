#include "net/net_keyboard.h"

namespace tillo {

void NetKeyboard::SetWishes(int place, uint8_t bits) {
  latest_[place] = bits;
  pending_[place] |= bits;
}

// In a round, a key shared by a local and a remote place answers both; a key only remote
// places use never answers the host's own keyboard, so the host cannot steer a joined player's
// figure. Menus, the round set-up and the editor belong to the host: there every key reads its
// keyboard, and no joined machine's wishes reach them.
int16_t NetKeyboard::GetKeyState(int virtualKey) {
  bool inRound = game_ && InRound(*game_);
  if (!inRound || localPlaces_ >= kPlayers) return KeyboardRelay::GetKeyState(virtualKey);
  bool local = false, remote = false, remoteDown = false;
  for (int p = 0; p < kPlayers; ++p) {
    const auto& keys = game_->Players[p].Keys;
    for (int k = 0; k < kKeysPerPlayer; ++k) {
      if (keys[k] != virtualKey) continue;
      if (p < localPlaces_) {
        local = true;
      } else {
        remote = true;
        if ((latest_[p] | pending_[p]) & (1 << k)) remoteDown = true;
      }
    }
  }
  int16_t state = local || !remote ? KeyboardRelay::GetKeyState(virtualKey) : 0;
  return remoteDown ? static_cast<int16_t>(state | 0x8000) : state;
}

}  // namespace tillo
