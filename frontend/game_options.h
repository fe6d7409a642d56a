// The game options: read from tillo.ini at start, shown in the settings window's options in the
// window's language, changed there one event at a time and written back by the start button.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "state/game.h"

namespace tillo {

// Reads the options through the platform's files; a missing file or a value the game does not
// know leaves that option at its default.
void LoadGameOptions(Game& g);
// Writes the options' own lines of tillo.ini and keeps every other line.
void SaveGameOptions(Game& g);
// Which places tillo.ini's player lines (those the set-up's F1 to F4 write) give CPU players,
// read through the game's files.
std::array<bool, kPlayers> CpuPlacesInOptions(const Game& g);
// Fills the settings window's option rows: captions in the window's language, current values.
void ShowGameOptions(Game& g);
// A change in row `row` of the settings window; values outside the row's choices are ignored.
void SelectGameOption(Game& g, int row, int value);
// Whether `value` is one of row `row`'s control values (a choice's index, or a slider's value).
bool IsOptionChoice(int row, int64_t value);
// The option's name in tillo.ini, e.g. "music".
const char* OptionName(int row);
// For options from outside (a journal, a host): the first option whose value the game never
// sets, as "music holds 255"; "" when all are the game's own.
std::string OptionOutsideChoices(const GameOptions& options);

}  // namespace tillo
