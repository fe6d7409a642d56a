/*
 * Maps each game option between its tillo.ini text, its GameOptions field and its settings-window
 * row through one table, kOptionDefs, whose position is the row number. LoadGameOptions resets the
 * options to their defaults and then sets each field whose text Parse accepts. SaveGameOptions
 * turns every field back into text with Text and passes the default texts along, so an option left
 * at its default adds no line. ShowGameOptions fills the window's rows, and SelectGameOption
 * writes one row's pick back into both the field and the row.
 */
#include "frontend/game_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "frontend/options_file.h"

namespace tillo {
namespace {

// One value a row can take: the word tillo.ini holds, the byte stored in the field, and the
// caption for each language index.
struct Choice {
  const char* text;  // as written in tillo.ini
  uint8_t value;
  std::array<const char*, 2> caption;  // German, English
};

// One row of the options: its name in tillo.ini, the field it sets, its caption, and its
// choices; a row without choices is a slider of 0..100.
struct OptionDef {
  const char* name;
  // Pointer to the uint8_t member of GameOptions this row reads and writes, applied as
  // options.*field.
  uint8_t GameOptions::*field;
  std::array<const char*, 2> caption;
  // Order matters: a choice's index in this list is the control value the window shows and sends
  // back.
  std::vector<Choice> choices;
};

// Shared by every plain switch row; "off" stores 0 and "on" stores 1.
const std::vector<Choice> kOffOn = {{"off", 0, {"Aus", "Off"}}, {"on", 1, {"An", "On"}}};

// The array index is the row number used by the window, SelectGameOption, IsOptionChoice and
// OptionName, so moving a row renumbers it everywhere.
const std::array<OptionDef, kOptionRows> kOptionDefs = {{
    {"match",
     &GameOptions::Match,
     {"Match bis Siege", "Match to wins"},
     {{"0", 0, {"Aus", "Off"}},
      {"3", 3, {"3", "3"}},
      {"5", 5, {"5", "5"}},
      {"10", 10, {"10", "10"}}}},
    {"timelimit",
     &GameOptions::TimeLimit,
     {"Plötzlicher Tod nach", "Sudden death after"},
     {{"0", 0, {"Nie", "Never"}},
      {"60", 60, {"60 s", "60 s"}},
      {"120", 120, {"120 s", "120 s"}},
      {"180", 180, {"180 s", "180 s"}}}},
    {"labels", &GameOptions::Labels, {"Wer ist wer", "Who is who"}, kOffOn},
    {"deathbeat", &GameOptions::DeathBeat, {"Kurzer Halt am Ende", "Death beat"}, kOffOn},
    {"pause", &GameOptions::Pause, {"Pause (P)", "Pause (P)"}, kOffOn},
    {"keys",
     &GameOptions::ResponsiveKeys,
     {"Tasten", "Keys"},
     {{"sampled", 0, {"Abgetastet", "Sampled"}}, {"responsive", 1, {"Direkt", "Responsive"}}}},
    {"scale",
     &GameOptions::IntegerScale,
     {"Vergrößerung", "Scaling"},
     {{"fit", 0, {"Einpassen", "Fit"}}, {"integer", 1, {"Ganzzahlig", "Integer"}}}},
    {"editoraids", &GameOptions::EditorAids, {"Editorhilfen", "Editor aids"}, kOffOn},
    {"music", &GameOptions::Music, {"Musik", "Music"}, {}},
    {"effects", &GameOptions::Effects, {"Effekte", "Effects"}, {}},
    // New rows come last, so that the rows journals recorded before them name keep their
    // numbers.
    {"hints", &GameOptions::Hints, {"Hilfezeilen", "Help lines"}, kOffOn},
    {"rules",
     &GameOptions::Rules,
     {"Regeln", "Rules"},
     {{"classic", 0, {"Klassisch", "Classic"}},
      {"powerups", kRulesPowerUps, {"Extras", "Power-ups"}}}},
}};

// The value `text` names in row `def`, or nothing when the row does not know it.
std::optional<uint8_t> Parse(const OptionDef& def, const std::string& text) {
  // A slider row takes a decimal integer that must fill the whole text and lie in 0..100: "50"
  // gives 50, while "50%", "" or "101" give nothing.
  if (def.choices.empty()) {
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 100)
      return std::nullopt;
    return static_cast<uint8_t>(value);
  }
  // A choice row needs the exact, case-sensitive word, so "On" does not match "on".
  for (const Choice& c : def.choices) {
    if (text == c.text) return c.value;
  }
  return std::nullopt;
}

// The tillo.ini text for a field value; for every value Parse can give, this gives back the text
// Parse accepted.
std::string Text(const OptionDef& def, uint8_t value) {
  if (def.choices.empty()) return std::to_string(value);
  for (const Choice& c : def.choices) {
    if (value == c.value) return c.text;
  }
  // A value no choice holds is written as the first choice, so a Match of 7 is written as "0".
  return def.choices.front().text;
}

// The row's control value for an option value: a choice's index, or the slider's value.
int ControlValue(const OptionDef& def, uint8_t value) {
  for (size_t i = 0; i < def.choices.size(); ++i) {
    if (def.choices[i].value == value) return static_cast<int>(i);
  }
  // On a choice row, a value that matches no choice shows the first choice (index 0). On a slider,
  // the control value is the option value itself.
  return def.choices.empty() ? value : 0;
}

// AppDir is joined without adding a separator.
std::string OptionsPath(const Game& g) {
  return g.AppDir + kOptionsFileName;
}

}  // namespace

// A file over the bound is read as far as the bound and never rewritten; FormCreate reads it
// once a run, so the player hears of it once.
void LoadGameOptions(Game& g) {
  // Asking for one byte more than the bound is what reveals an oversized file: a result longer
  // than kMaxOptionsBytes means the file goes on.
  auto bytes = g.platform.files.ReadFileStart(OptionsPath(g), kMaxOptionsBytes + 1);
  if (bytes && bytes->size() > kMaxOptionsBytes) {
    std::fprintf(stderr, "tillo: %s is larger than %zu KB: it is read that far and never saved\n",
                 kOptionsFileName, kMaxOptionsBytes / 1024);
    // Only the first kMaxOptionsBytes are parsed, as LoadOptions would read them; UpdateOptions
    // refuses to rewrite a file this large.
    bytes->resize(kMaxOptionsBytes);
  }
  Options file = bytes ? ParseOptions(*bytes) : Options{};
  // Resetting first leaves every option the file lacks or misstates at its GameOptions default
  // rather than at an earlier value.
  g.Options = {};
  for (const OptionDef& def : kOptionDefs) {
    if (auto value = Parse(def, file.Get(def.name))) g.Options.*def.field = *value;
  }
}

// Reads the file afresh. A place is a CPU when its playerN word names any strength other than
// person; a missing or unknown word counts as a person.
std::array<bool, kPlayers> CpuPlacesInOptions(const Game& g) {
  Options file = LoadOptions(g.platform.files, OptionsPath(g));
  std::array<bool, kPlayers> cpu{};
  for (int i = 0; i < kPlayers; ++i) cpu[i] = PlaceHolderNamed(file.Get(PlaceHolderOption(i))) != 0;
  return cpu;
}

// Both maps hold every option. The defaults come from a value-initialized GameOptions, so an
// option still at its default adds no new line, while a line the file already has is still
// rewritten to match.
void SaveGameOptions(Game& g) {
  OptionValues values, defaults;
  for (const OptionDef& def : kOptionDefs) {
    values[def.name] = Text(def, g.Options.*def.field);
    defaults[def.name] = Text(def, GameOptions{}.*def.field);
  }
  UpdateOptions(g.platform.files, OptionsPath(g), values, defaults);
}

void ShowGameOptions(Game& g) {
  // Any language other than 0 uses the English captions.
  const int language = g.Language == 0 ? 0 : 1;
  g.Controls.OptionsButton = language == 0 ? "Spiel ..." : "Game ...";
  g.Controls.OptionsTitle = language == 0 ? "Spiel" : "Game";
  for (int r = 0; r < kOptionRows; ++r) {
    const OptionDef& def = kOptionDefs[r];
    OptionRow& row = g.Controls.OptionRows[r];
    row.Label = def.caption[language];
    row.Choices.clear();
    // The choices are packed into one string with each caption followed by a NUL, for example
    // "Off\0On\0"; a slider row gets an empty string.
    for (const Choice& c : def.choices) (row.Choices += c.caption[language]) += '\0';
    row.Slider = def.choices.empty();
    row.Value = ControlValue(def, g.Options.*def.field);
  }
}

void SelectGameOption(Game& g, int row, int value) {
  // The row is checked first because IsOptionChoice indexes kOptionDefs unchecked; the
  // short-circuit keeps a bad row from reaching it.
  if (row < 0 || row >= kOptionRows || !IsOptionChoice(row, value)) return;
  const OptionDef& def = kOptionDefs[row];
  // On a choice row the control value is an index, translated to that choice's stored value; on
  // the Match row, index 2 stores 5.
  g.Options.*def.field =
      def.choices.empty() ? static_cast<uint8_t>(value) : def.choices[value].value;
  g.Controls.OptionRows[row].Value = value;
}

bool IsOptionChoice(int row, int64_t value) {
  const OptionDef& def = kOptionDefs[row];
  // A choice row accepts 0..size-1 and a slider 0..100; the int64_t parameter lets values from
  // outside be compared without first narrowing them.
  return value >= 0 && value <= (def.choices.empty() ? 100 : int64_t(def.choices.size()) - 1);
}

const char* OptionName(int row) {
  return kOptionDefs[row].name;
}

// Checks the rows in table order and reports only the first mismatch. Sliders allow 0..100 and
// choice rows only their listed values, so a Match of 4 gives "match holds 4".
std::string OptionOutsideChoices(const GameOptions& options) {
  for (const OptionDef& def : kOptionDefs) {
    uint8_t value = options.*def.field;
    bool known =
        def.choices.empty()
            ? value <= 100
            : std::ranges::any_of(def.choices, [&](const Choice& c) { return c.value == value; });
    if (!known) return std::string(def.name) + " holds " + std::to_string(value);
  }
  return "";
}

}  // namespace tillo
