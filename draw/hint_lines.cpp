#include "draw/hint_lines.h"

#include <array>
#include <vector>

#include "draw/overlays.h"

namespace tillo {
namespace {

enum HintText {
  kSetupKeys,
  kReplay,
  kPlayer,
  kCpuPlayer,
  kCaughtByBomb,   // {v} the one caught, {k} the bomb's owner
  kCaughtByOwn,    // {v}
  kCaughtByField,  // {v}
  kHintTextCount
};

constexpr std::array<std::array<const char*, kHintTextCount>, 2> kHintTexts = {{
    {"Auf/Ab: Level  Links/Rechts: Spieler  F1–F4: CPU-Spieler  Enter: Start", "F8: Wiederholung",
     "Spieler", "CPU-Spieler", "{v} wurde von der Bombe von {k} erwischt",
     "{v} wurde von der eigenen Bombe erwischt", "{v} wurde vom schrumpfenden Feld erwischt"},
    {"Up/Down: level  Left/Right: players  F1–F4: CPU players  Enter: start", "F8: replay",
     "Player", "CPU player", "{v} was caught by {k}'s bomb", "{v} was caught by their own bomb",
     "{v} was caught by the closing field"},
}};

constexpr int kHintSize = 11;                                      // points
constexpr int kLineHeight = 16, kBottomMargin = 6, kCaughtX = 16;  // px

std::string T(const GameState& g, HintText k) {
  return kHintTexts[g.Language == 0 ? 0 : 1][k];
}

void Replace(std::string& text, const std::string& mark, const std::string& by) {
  if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), by);
}

}  // namespace

void DrawSetupKeys(const GameState& g, Screen& screen) {
  Canvas& canvas = screen.canvas;
  canvas.SetPenColor(kWhite);
  canvas.SetFont(kFontFace, kHintSize);
  std::string keys = T(g, kSetupKeys);
  canvas.TextOut(320 - canvas.TextWidth(keys) / 2, 424, keys);
  canvas.Release();
}

// The round keeps whose flame took each figure, not in which order they fell: every fallen
// figure gets its line, in the players' order, so the last one to fall is among them. They
// stand under the winner picture, at the bottom of the screen.
void DrawWinnerHints(const GameState& g, Screen& screen, int replayX, int replayY) {
  Canvas& canvas = screen.canvas;
  canvas.SetPenColor(kWhite);
  canvas.SetFont(kFontFace, kHintSize);
  auto name = [&](int player) {
    return T(g, g.CpuPlaces[player] ? kCpuPlayer : kPlayer) + " " + std::to_string(player + 1);
  };
  std::vector<std::string> lines;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    if (!g.Players[i].Dead) continue;
    int by = g.KilledBy[i] - 1;
    std::string line = T(g, by < 0 ? kCaughtByField : by == i ? kCaughtByOwn : kCaughtByBomb);
    Replace(line, "{v}", name(i));
    if (by >= 0) Replace(line, "{k}", name(by));
    lines.push_back(line);
  }
  int y = kDisplayHeight - kBottomMargin - kLineHeight * static_cast<int>(lines.size());
  for (const std::string& line : lines) {
    canvas.TextOut(kCaughtX, y, line);
    y += kLineHeight;
  }
  canvas.TextOut(replayX, replayY, T(g, kReplay));
  canvas.Release();
}

}  // namespace tillo
