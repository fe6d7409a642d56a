// The fire countdown and explosions: fuses burn down by 7 per 40 ms tick, ignite at 49 and
// send flame arms along the row and the column.
#pragma once

#include "core/game.h"

namespace tillo {

inline constexpr uint8_t kIgnition = 49;

void BombenTimerTimer(Game& g);
void Explode(Game& g, uint8_t x, uint8_t y);

}  // namespace tillo
