#include "draw/option_overlays.h"

#include <array>
#include <string>
#include <utility>

#include "draw/hint_lines.h"
#include "draw/overlays.h"
#include "draw/playfield.h"
#include "frontend/text_table.h"
#include "play/rounds.h"

namespace tillo {
namespace {

enum OptionText {
  kRound,
  kWinsTheMatch,
  kNextRound,
  kNewMatch,
  kPaused,
  kSuddenDeathIn,
  kSuddenDeath,
  kOptionTextCount
};

constexpr std::array<std::array<const char*, kOptionTextCount>, 2> kOptionTexts = {{
    {"Runde", "gewinnt das Match!", "Enter: nächste Runde   Esc: Menü", "Enter: neues Match",
     "Pause", "Plötzlicher Tod in", "Plötzlicher Tod!"},
    {"Round", "wins the match!", "Enter: next round   Esc: menu", "Enter: new match", "Pause",
     "Sudden death in", "Sudden death!"},
}};

// The light tone of each figure's colours (assets/art/palette.txt).
constexpr Color kPlayerColors[kPlayers] = {
    {247, 246, 239, 255}, {244, 128, 107, 255}, {85, 166, 234, 255}, {178, 226, 114, 255}};

constexpr int kShadePattern = 74;    // every other pixel dark
constexpr uint32_t kTagFrames = 50;  // 2 s of frames at a round's start

std::string T(const GameState& g, OptionText k) {
  return kOptionTexts[g.Language == 0 ? 0 : 1][k];
}

void DrawFigure(Screen& screen, int player, int x, int y) {
  screen.images.Draw("Blocks", 12 * player, x, y);
}

// A line in the player's colour under each figure a person plays; for the round's first
// 2 s, a tag over every figure: its number, and "CPU" for a CPU player.
void DrawWhoIsWho(const GameState& g, Screen& screen) {
  Canvas& canvas = screen.canvas;
  canvas.SetFont(kFontFace, 11);
  for (int i = 0; i <= g.LastPlayer; ++i) {
    const TPlayer& p = g.Players[i];
    if (p.Dead) continue;
    int x = 16 * p.X, y = g.FieldTop + 16 * p.Y;
    canvas.SetPenColor(kPlayerColors[i]);
    if (!g.CpuPlaces[i]) canvas.Rectangle(x + 1, y + 16, x + 15, y + 18);
    if (g.RoundFrames < kTagFrames) {
      std::string tag = std::to_string(i + 1) + (g.CpuPlaces[i] ? " CPU" : "");
      canvas.TextOut(x + 8 - canvas.TextWidth(tag) / 2, y - 15, tag);
    }
  }
  canvas.Release();
}

}  // namespace

Color PlayerColor(int player) {
  return kPlayerColors[player];
}

// Right of the winner picture, as the plain winner screen: the round, the winner in their
// colour, the tally of every player, and below what Enter does.
void DrawMatchWinner(const GameState& g, Screen& screen) {
  screen.images.Draw("Win", 0, 10, 0);
  const uint8_t champion = MatchWinner(g);
  Canvas& canvas = screen.canvas;
  canvas.SetFont(kFontFace, 24);
  canvas.SetPenColor(kWhite);
  canvas.TextOut(400, 60, T(g, kRound) + " " + std::to_string(g.Round));
  canvas.SetFont(kFontFace, 36);
  if (g.Winner == 0) {
    canvas.TextOut(400, 120, std::string(Text(g, 10)));
  } else {
    DrawFigure(screen, g.Winner - 1, 400, 138);
    canvas.SetPenColor(PlayerColor(g.Winner - 1));
    canvas.TextOut(424, 120, std::string(Text(g, 11)) + " " + std::to_string(g.Winner));
  }
  canvas.SetPenColor(kWhite);
  canvas.SetFont(kFontFace, champion ? 24 : 36);
  canvas.TextOut(400, 180, champion ? T(g, kWinsTheMatch) : std::string(Text(g, 12)));
  canvas.SetFont(kFontFace, 24);
  for (int i = 0; i <= g.LastPlayer; ++i) {
    int y = 260 + 36 * i;
    DrawFigure(screen, i, 400, y + 8);
    canvas.SetPenColor(PlayerColor(i));
    canvas.TextOut(430, y, std::to_string(g.Wins[i]) + " / " + std::to_string(g.Options.Match));
  }
  canvas.SetPenColor(kWhite);
  canvas.SetFont(kFontFace, 12);
  canvas.TextOut(400, 430, champion ? T(g, kNewMatch) : T(g, kNextRound));
  canvas.Release();
  if (g.Options.Hints) DrawWinnerHints(g, screen, 400, 450);
}

void DrawPowerUpBand(const GameState& g, Screen& screen, Canvas& canvas) {
  constexpr int kBomb = kFirstPowerUpPattern, kFlame = kBomb + 1, kKickIcon = kBomb + 3;
  for (int i = 0; i <= g.LastPlayer; ++i) {
    const TPlayer& p = g.Players[i];
    if (p.Dead) continue;
    const int x = 160 * i;
    DrawFigure(screen, i, x + 4, 8);
    screen.images.Draw("Blocks", kBomb, x + 26, 8);
    screen.images.Draw("Blocks", kFlame, x + 66, 8);
    if (p.Kick) screen.images.Draw("Blocks", kKickIcon, x + 130, 8);
    canvas.SetPenColor(PlayerColor(i));
    canvas.TextOut(x + 44, 4, std::to_string(p.BombLimit));
    canvas.TextOut(x + 84, 4, p.FlameReach == 0 ? "max" : std::to_string(p.FlameReach));
  }
}

void DrawOptionsOverPlay(const GameState& g, Screen& screen) {
  Canvas& canvas = screen.canvas;
  if (g.Options.Labels != 0) DrawWhoIsWho(g, screen);
  if (g.Paused) {
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r)
        screen.images.Draw("Blocks", kShadePattern, 16 * c, g.FieldTop + 16 * r);
    }
    canvas.SetPenColor(kWhite);
    canvas.SetFont(kFontFace, 48);
    std::string paused = T(g, kPaused);
    canvas.TextOut(320 - canvas.TextWidth(paused) / 2, 220, paused);
    canvas.Release();
  }
  // The last 10 s counted down, then word that the field is closing, centred at the top of the
  // field: the heading's text leaves no room beside it in the band. Dark copies around it keep
  // it readable over any tile.
  int seconds = SecondsToSuddenDeath(g);
  if (seconds >= 0 && seconds <= 10) {
    std::string text =
        seconds == 0 ? T(g, kSuddenDeath) : T(g, kSuddenDeathIn) + " " + std::to_string(seconds);
    canvas.SetFont(kFontFace, 12);
    int x = 320 - canvas.TextWidth(text) / 2, y = g.FieldTop + 1;
    canvas.SetPenColor(kBlack);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}})
      canvas.TextOut(x + dx, y + dy, text);
    canvas.SetPenColor(kPlayerColors[1]);
    canvas.TextOut(x, y, text);
    canvas.Release();
  }
}

}  // namespace tillo
