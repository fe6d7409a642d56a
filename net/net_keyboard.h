// The host's keyboard during a network session: in a round, the keys of places played on other
// machines answer those machines' latest wishes, the host's own places answer the real keyboard;
// outside a round only the real keyboard answers. It sits below the recorder, so the journal
// (and every joined machine) sees the answers it gave.
#pragma once

#include <array>

#include "platform/event_relay.h"
#include "state/game_state.h"

namespace tillo {

class NetKeyboard : public KeyboardRelay {
 public:
  explicit NetKeyboard(Keyboard& real) : KeyboardRelay(real) {}
  // The state whose players' keys tell which place a key code belongs to.
  void Attach(const GameState& game) { game_ = &game; }
  // Places 0 .. count - 1 are played on this machine; the others answer the network. All four
  // (the default) is the game without a network.
  void SetLocalPlaces(int count) { localPlaces_ = count; }
  // The wishes (kWishBits) of a place played elsewhere, as its machine last sent them. A wish
  // seen once counts until the next sample has read it, so a short press on a machine whose
  // samples fall between the host's is not lost.
  void SetWishes(int place, uint8_t bits);
  // A machine elsewhere plays `place` from now on.
  void Hold(int place) { held_[place] = true; }
  // Freed places read as up until someone takes them.
  void Free(int place) {
    latest_[place] = pending_[place] = 0;
    held_[place] = false;
  }
  bool Held(int place) const { return held_[place]; }
  // The host's sample has read the keys: the latched wishes are spent.
  void SampleDone() { pending_ = {}; }

  int16_t GetKeyState(int virtualKey) override;

 private:
  const GameState* game_ = nullptr;
  int localPlaces_ = kPlayers;
  std::array<uint8_t, kPlayers> latest_{}, pending_{};
  std::array<bool, kPlayers> held_{};
};

}  // namespace tillo
