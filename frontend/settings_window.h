// The settings window shown before the game starts: language, the players' keys, full screen.
#pragma once

#include "state/game.h"

namespace tillo {

// The version of this build (the project's version in CMake): what --version says, what a
// journal is recorded by, what the machines of a network session must share.
extern const char kVersion[];
// The version the window's caption and the headings show, the specified game's.
inline constexpr char kShownVersion[] = "0.55";
inline constexpr uint32_t kBombenCatchUpTicks = 3;  // 120 ms of fuse time

void FormCreate(Game& g);
void SprachUmwandlung(Game& g);
void ComboBox1Select(Game& g, int index);
// Button2Click .. Button5Click: start capturing the five keys of player 1..4.
void PlayerButtonClick(Game& g, int player);
// The last step of the window's key-down event: stores a captured key.
void CaptureKey(Game& g, uint16_t key);
// Ends a capture halfway, the player's keys as they were before it.
void CancelCapture(Game& g);
// Names every player's keys in the settings and marks the keys two slots share.
void ShowKeys(Game& g);

}  // namespace tillo
