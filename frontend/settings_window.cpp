/*
 * Drives the settings window: its creation, its captions in the chosen language, the listing of
 * the players' keys and the capture of new keys. FormCreate sets the timers, loads pluven.dat and
 * tillo.ini and places the window; SprachUmwandlung refills every caption and then the key and
 * option rows. A capture runs through KeyCaptureSlot, a 1-based index into the twenty key slots
 * that is 0 when idle. PlayerButtonClick points it at a player's first key and saves that player's
 * keys, each CaptureKey stores one key and moves on, and the fifth key or CancelCapture ends the
 * capture through EndCapture.
 */
#include "frontend/settings_window.h"

#include <string>

#include "frontend/game_options.h"
#include "frontend/key_names.h"
#include "frontend/settings_file.h"
#include "frontend/text_table.h"
#include "levels/level_files.h"

namespace tillo {

const char kVersion[] = TILLO_VERSION;
namespace {

// Indexes into the text table; kTextKeyLeft is the first of the key captions, offset by a key's
// index within a player.
constexpr int kTextPlayer = 11, kTextGroup = 17, kTextFullScreen = 18, kTextLanguage = 19,
              kTextStart = 20, kTextKeysFor = 21, kTextKeyFor = 22, kTextKeyLeft = 23;

std::string CaptureLabel(Game& g, int key) {
  return std::string(Text(g, kTextKeyFor)) + " " + std::string(Text(g, kTextKeyLeft + key));
}

// "player 2 left": one of the twenty key slots, 0-based.
std::string SlotName(Game& g, int slot) {
  // Slot 5 gives player 2 with the first key's caption (5 / 5 + 1 and 5 % 5); any language other
  // than 0 says "player".
  return std::string(g.Language == 0 ? "Spieler " : "player ") +
         std::to_string(slot / kKeysPerPlayer + 1) + " " +
         std::string(Text(g, kTextKeyLeft + slot % kKeysPerPlayer));
}

// Under the prompt while capturing: "Player 2 — left".
void ShowCaptureLine(Game& g) {
  // KeyCaptureSlot is 1-based, so one is subtracted to get the slot.
  int s = g.KeyCaptureSlot - 1;
  g.Controls.CaptureLine = std::string(Text(g, kTextPlayer)) + " " +
                           std::to_string(s / kKeysPerPlayer + 1) + " \u2014 " +
                           std::string(Text(g, kTextKeyLeft + s % kKeysPerPlayer));
}

// A zero slot turns capture off, after which CaptureKey and CancelCapture ignore their input.
void EndCapture(Game& g) {
  g.KeyCaptureSlot = 0;
  g.Controls.Label3Visible = false;
  g.Controls.GroupBox1Enabled = true;
  g.Controls.CaptureLine.clear();
}

void CreateTimers(Game& g) {
  Timers& t = g.platform.form.timers();
  // BombenTimer's 40 times kBombenCatchUpTicks (3) is the 120 ms of fuse time the header gives.
  t.SetInterval(TimerId::FrameTimer, 40);
  t.SetInterval(TimerId::BombenTimer, 40);
  t.SetInterval(TimerId::SchrittTimer, 120);
  t.SetInterval(TimerId::IntroTimer, 3000);
  // After a stall (a busy machine) fuses and flames catch up a few ticks to keep real time.
  // The frame and the key sampling do not: a caught-up frame would move the figures in a jump,
  // a caught-up sample would step through a menu twice for one press.
  t.SetCatchUp(TimerId::BombenTimer, kBombenCatchUpTicks);
  // Of the four timers, only SchrittTimer is switched on here.
  g.SetTimer(TimerId::SchrittTimer, true);
}

}  // namespace

void FormCreate(Game& g) {
  CreateTimers(g);
  // Seeded from the system counter, so each run draws differently.
  g.Random.Seed(g.platform.system.Counter());
  g.Controls.Caption = std::string("PLUVEN Tillo ") + kShownVersion;
  g.AppDir = g.platform.system.ProgramFolder();
  LoadSettings(g);
  LoadGameOptions(g);
  g.GameScreen = scrSettings;
  // The language combo box's index is the language byte itself.
  g.Controls.ComboBox1 = g.Language;
  Form& form = g.platform.form;
  // Puts the top-left corner 320 left of and 240 above the screen's centre, which centres a 640 by
  // 480 window.
  form.Place(form.ScreenWidth() / 2 - 320, form.ScreenHeight() / 2 - 240);
}

void SprachUmwandlung(Game& g) {
  SettingsControls& c = g.Controls;
  c.GroupBox1 = Text(g, kTextGroup);
  c.CheckBox1Caption = Text(g, kTextFullScreen);
  c.Button1 = Text(g, kTextStart);
  for (int p = 0; p < kPlayers; ++p) {
    c.PlayerButtons[p] = std::string(Text(g, kTextPlayer)) + " " + std::to_string(p + 1);
  }
  c.Label1 = Text(g, kTextLanguage);
  c.Label2 = Text(g, kTextKeysFor);
  c.Label3 = Text(g, kTextKeyFor);
  c.CancelButton = g.Language == 0 ? "Abbrechen" : "Cancel";
  // The key and option rows use the language too, so they are redrawn after the captions.
  ShowKeys(g);
  ShowGameOptions(g);
}

// A shared key is named once, at its first slot, with every later slot that answers it.
void ShowKeys(Game& g) {
  SettingsControls& c = g.Controls;
  auto key = [&g](int slot) {
    return g.Players[slot / kKeysPerPlayer].Keys[slot % kKeysPerPlayer];
  };
  constexpr int kSlots = kPlayers * kKeysPerPlayer;
  // The clash text and the per-player bitmasks are rebuilt from scratch on each call.
  c.Clashes.clear();
  c.KeyClashes = {};
  for (int a = 0; a < kSlots; ++a) {
    c.PlayerKeys[a / kKeysPerPlayer][a % kKeysPerPlayer] = KeyName(key(a), g.Language);
    bool named = false;
    // named means an earlier slot holds the very same code, so that slot's entry already lists
    // this one.
    for (int x = 0; x < a; ++x) named = named || key(x) == key(a);
    std::string users;
    for (int b = a + 1; b < kSlots; ++b) {
      if (!SameKey(key(a), key(b))) continue;
      // Bit k of KeyClashes[p] marks key k of player p; both slots of a shared pair are marked.
      c.KeyClashes[a / kKeysPerPlayer] |= 1 << (a % kKeysPerPlayer);
      c.KeyClashes[b / kKeysPerPlayer] |= 1 << (b % kKeysPerPlayer);
      users += ", " + SlotName(g, b);
    }
    // A key that no later slot shares, or that an earlier slot already listed, adds no entry.
    if (named || users.empty()) continue;
    if (!c.Clashes.empty()) c.Clashes += "; ";
    // An entry is the key's name, a colon, this slot and then every later slot that answers the
    // same key; entries are joined by "; ".
    c.Clashes += KeyName(key(a), g.Language) + ": " + SlotName(g, a) + users;
  }
}

void ComboBox1Select(Game& g, int index) {
  // The index is the language byte, 0 German and 1 English, the same pair KeyName and the captions
  // use.
  g.Language = static_cast<uint8_t>(index);
  g.Controls.ComboBox1 = index;
  SprachUmwandlung(g);
}

void PlayerButtonClick(Game& g, int player) {
  // The 1-based slot of the player's first key: player index 1 gives 6.
  g.KeyCaptureSlot = static_cast<uint8_t>(1 + kKeysPerPlayer * player);
  // Saved so that CancelCapture can restore all five of this player's keys.
  g.KeysBeforeCapture = g.Players[player].Keys;
  g.Controls.Label3 = CaptureLabel(g, 0);
  g.Controls.Label3Visible = true;
  g.Controls.GroupBox1Enabled = false;
  ShowCaptureLine(g);
}

void CaptureKey(Game& g, uint16_t key) {
  // Ignored outside the settings screen or when no capture runs (slot 0).
  if (g.GameScreen != scrSettings || g.KeyCaptureSlot < 1 || g.KeyCaptureSlot > 20) return;
  int s = g.KeyCaptureSlot - 1;
  int k = s % kKeysPerPlayer;
  g.Players[s / kKeysPerPlayer].Keys[k] = key;
  // Keys 0..3 move on to the same player's next key; the fifth (k = 4) ends the capture.
  if (k < 4) {
    ++g.KeyCaptureSlot;
    g.Controls.Label3 = CaptureLabel(g, (g.KeyCaptureSlot - 1) % kKeysPerPlayer);
    ShowCaptureLine(g);
  } else {
    EndCapture(g);
  }
  // Redrawn after every key, so clashes show as they arise.
  ShowKeys(g);
}

void CancelCapture(Game& g) {
  if (g.GameScreen != scrSettings || g.KeyCaptureSlot < 1 || g.KeyCaptureSlot > 20) return;
  // Restores the player's whole key set, including keys already captured in this run.
  g.Players[(g.KeyCaptureSlot - 1) / kKeysPerPlayer].Keys = g.KeysBeforeCapture;
  EndCapture(g);
  ShowKeys(g);
}

}  // namespace tillo
