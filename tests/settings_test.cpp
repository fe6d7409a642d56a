/*
 * Tests the settings file, the settings window and the aids of the key set-up. Encode builds the
 * expected 42-byte file and KeysOf reads a game's keys back for comparison. The file cases cover
 * the fallback to the system language, short or malformed files, saving under various file and
 * folder permissions, a save cut short, and removal of stale temporaries. Cases that change
 * permissions or resource limits run in a child process through RunInChild. The window cases cover
 * centring, captions per language, capturing five keys per player, and marking keys that several
 * players share.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/settings_file.h"
#include "frontend/settings_window.h"
#include "frontend/text_table.h"
#include "levels/level_files.h"
#include "play/input.h"
#include "test_support.h"

namespace tillo::test {
namespace {

using KeySet = std::array<std::array<uint16_t, kKeysPerPlayer>, kPlayers>;

// Five codes per player in the order left, right, up, down, button, the order the capture labels
// step through.
const KeySet kDefaults{{
    {74, 76, 73, 75, 163},
    {37, 39, 38, 40, 162},
    {68, 71, 82, 70, 65},
    {90, 78, 86, 85, 66},
}};
// What a fresh Game holds before a file sets any key.
const KeySet kNoKeys{};

// The 42-byte file: language, full screen, then 20 little-endian key codes.
std::vector<uint8_t> Encode(uint8_t language, uint8_t fullScreen, const KeySet& keys) {
  // 2 + 4 players * 5 keys * 2 bytes = 42 bytes. A key of 0xBEEF is written as 0xEF then 0xBE.
  std::vector<uint8_t> b{language, fullScreen};
  for (const auto& player : keys) {
    for (uint16_t key : player) {
      b.push_back(static_cast<uint8_t>(key & 0xFF));
      b.push_back(static_cast<uint8_t>(key >> 8));
    }
  }
  return b;
}

KeySet KeysOf(const Game& g) {
  KeySet keys;
  for (int p = 0; p < kPlayers; ++p) keys[p] = g.Players[p].Keys;
  return keys;
}

// Only the top level, in no defined order; the callers expect at most one name.
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

struct Settings : GameFixture {
  // An empty vector when no file exists, as the first test expects before anything is saved.
  std::vector<uint8_t> File() const { return dir.Read("pluven.dat"); }
  void WriteFile(const std::vector<uint8_t>& bytes) const { dir.Write("pluven.dat", bytes); }
};

// ---- the settings file ----

TEST_F(Settings, WithoutFileGermanSystemGetsGermanAndDefaultKeys) {
  // With no file, langId 1031 gives language 0, full screen is checked and the default keys apply;
  // the first save happens on the start button.
  headless.langId = 1031;
  Create();
  EXPECT_EQ(g().Language, 0);
  EXPECT_EQ(g().Controls.ComboBox1, 0);
  EXPECT_TRUE(g().Controls.CheckBox1);
  EXPECT_EQ(KeysOf(g()), kDefaults);
  EXPECT_TRUE(File().empty()) << "opening the window alone writes nothing";

  Button1Click(g());
  EXPECT_EQ(File(), Encode(0, 1, kDefaults));
}

TEST_F(Settings, WithoutFileOnlyGermanyGermanGivesGerman) {
  const struct {
    uint16_t langId;
    uint8_t language;
  } cases[] = {{1031, 0}, {3079, 1}, {2055, 1}, {1033, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("langId " + std::to_string(c.langId));
    headless.langId = c.langId;
    Game fresh(platform);
    FormCreate(fresh);
    EXPECT_EQ(fresh.Language, c.language);
    EXPECT_EQ(fresh.Controls.ComboBox1, c.language);
    EXPECT_EQ(KeysOf(fresh), kDefaults);
  }
}

TEST_F(Settings, SaveAndLoadRoundTrip) {
  Create();
  ComboBox1Select(g(), 1);
  g().Controls.CheckBox1 = false;
  // Every code is distinct: player p, key k gets 0x0100 * p + 10 * k + 1. For p = 2, k = 3 that is
  // 0x021F, stored at byte 2 + 20 + 6 = 28 as 31 and then 2.
  KeySet keys;
  for (int p = 0; p < kPlayers; ++p) {
    for (int k = 0; k < kKeysPerPlayer; ++k)
      keys[p][k] = static_cast<uint16_t>(0x0100 * p + 10 * k + 1);
  }
  // The last slot checks the byte order at the file's very end, bytes 40 and 41.
  keys[3][4] = 0xBEEF;
  for (int p = 0; p < kPlayers; ++p) g().Players[p].Keys = keys[p];
  SaveSettings(g());

  std::vector<uint8_t> file = File();
  ASSERT_EQ(file.size(), 42u);
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[1], 0);
  EXPECT_EQ(file[2 + 10 * 2 + 2 * 3], 31);     // player 3, up: low byte
  EXPECT_EQ(file[2 + 10 * 2 + 2 * 3 + 1], 2);  // high byte
  EXPECT_EQ(file[40], 0xEF);
  EXPECT_EQ(file[41], 0xBE);

  headless.langId = 1031;  // the file wins over the system language
  Game fresh(platform);
  FormCreate(fresh);
  EXPECT_EQ(fresh.Language, 1);
  EXPECT_EQ(fresh.Controls.ComboBox1, 1);
  EXPECT_FALSE(fresh.Controls.CheckBox1);
  EXPECT_EQ(KeysOf(fresh), keys);
  EXPECT_EQ(fresh.Controls.Button1, "Start game");
}

// A short file sets only what it holds; everything else keeps what it had (0 at start).
TEST_F(Settings, ShortFileSetsOnlyWhatItHolds) {
  KeySet player1Only{};
  player1Only[0] = {65, 66, 67, 68, 0x1234};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint16_t langId;
    uint8_t language;
    bool fullScreen;
    KeySet keys;
  } cases[] = {
      {"empty", {}, 1033, 0, true, kNoKeys},
      {"language only", {1}, 1031, 1, true, kNoKeys},
      {"player 1", {1, 0, 65, 0, 66, 0, 67, 0, 68, 0, 0x34, 0x12}, 1031, 1, false, player1Only},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.bytes);
    headless.langId = c.langId;
    Game fresh(platform);
    FormCreate(fresh);
    EXPECT_EQ(fresh.Language, c.language);
    EXPECT_EQ(fresh.Controls.ComboBox1, c.language);
    EXPECT_EQ(fresh.Controls.CheckBox1, c.fullScreen);
    EXPECT_EQ(KeysOf(fresh), c.keys);
    // Entry 20 of the text table is the start button's caption, as "Start game" above shows for
    // language 1.
    EXPECT_EQ(fresh.Controls.Button1, TextTable[c.language][20]);
  }
}

// The byte is read as a flag, so 7 checks the box and is saved back as 1.
TEST_F(Settings, AnyNonzeroFullScreenByteIsCheckedAndSavedAsOne) {
  WriteFile(Encode(1, 7, kDefaults));
  Create();
  EXPECT_TRUE(g().Controls.CheckBox1);
  SaveSettings(g());
  EXPECT_EQ(File(), Encode(1, 1, kDefaults));
}

// Bytes 9, 2 and 255 are not known languages, so the system language decides, while the keys still
// come from the file. The save then writes the language that was chosen, not the byte that was
// read.
TEST_F(Settings, UnknownLanguageByteFallsBackToTheSystemLanguage) {
  KeySet keys = kDefaults;
  // One key changed from the defaults, so keys read from the file can be told apart from default
  // keys.
  keys[1][2] = 87;
  const struct {
    uint8_t byte;
    uint16_t langId;
    uint8_t language;
  } cases[] = {{9, 1031, 0}, {9, 1033, 1}, {2, 1031, 0}, {255, 3079, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte) + ", langId " + std::to_string(c.langId));
    WriteFile(Encode(c.byte, 1, keys));
    headless.langId = c.langId;
    Game fresh(platform);
    FormCreate(fresh);
    EXPECT_EQ(fresh.Language, c.language);
    EXPECT_EQ(KeysOf(fresh), keys) << "the keys still come from the file";
    SaveSettings(fresh);
    EXPECT_EQ(File(), Encode(c.language, 1, keys));
  }
}

// FormDestroy saves even when the game was never started.
TEST_F(Settings, ClosingWithoutStartingStillSaves) {
  Create();
  ComboBox1Select(g(), 1);
  FormDestroy(g());
  EXPECT_EQ(File(), Encode(1, 1, kDefaults));
}

// The file decides, not its folder: a writable pluven.dat in a folder the player cannot write
// (a shared install) is kept; one we may not write, or none in such a folder, is skipped.
TEST_F(Settings, SavingFollowsTheFilesOwnPermissions) {
  namespace fs = std::filesystem;
  const std::vector<uint8_t> old = Encode(0, 0, kNoKeys);
  const struct {
    const char* name;
    bool file;
    fs::perms folder, mode;
    bool saved;
  } cases[] = {
      {"writable file in a read-only folder", true, fs::perms(0555), fs::perms(0644), true},
      {"no file in a read-only folder", false, fs::perms(0555), fs::perms::none, false},
      {"read-only file in a writable folder", true, fs::perms(0755), fs::perms(0444), false},
      {"file without any permission", true, fs::perms(0755), fs::perms(0000), false},
      {"private file", true, fs::perms(0755), fs::perms(0600), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir own;
    if (c.file) own.Write("pluven.dat", old);
    headless.programFolder = own.path();
    // The lambda sets the file's mode back to 0644 and the folder's to 0755 before reading, so the
    // checks can read even a mode-0000 file, and the folder is writable again afterwards.
    RunInChild(
        [&] {
          Game fresh(platform);
          FormCreate(fresh);
          // The modes are set after FormCreate, so loading sees the old file and only the saves
          // meet the restrictions.
          if (c.file) fs::permissions(own / "pluven.dat", c.mode);
          fs::permissions(own.path(), c.folder);
          ComboBox1Select(fresh, 1);
          fresh.Players[0].Keys[0] = 99;
          // The start button and FormDestroy both get a chance to save.
          Button1Click(fresh);
          FormDestroy(fresh);
          if (c.file) {
            // A save must not alter the mode of the file it replaces.
            EXPECT_EQ(fs::status(own / "pluven.dat").permissions(), c.mode);
            fs::permissions(own / "pluven.dat", fs::perms(0644));
          }
          fs::permissions(own.path(), fs::perms(0755));
          std::vector<uint8_t> want = c.file ? old : std::vector<uint8_t>{};
          if (c.saved) {
            // The old file held language 0, full screen 0 and no keys. The save gets language 1
            // and player 1's left key 99 in byte 2, with the rest as loaded.
            want = Encode(1, 0, kNoKeys);
            want[2] = 99;
          }
          EXPECT_EQ(own.Read("pluven.dat"), want);
          std::vector<std::string> files = FilesIn(own);
          // No temporary file may be left behind, and none may be created in the read-only folder.
          EXPECT_EQ(files,
                    c.file ? std::vector<std::string>{"pluven.dat"} : std::vector<std::string>{});
        },
        own.path());
  }
}

// A write that breaks off half-way (here: the file size limit, which used to kill the game
// with SIGXFSZ) must leave the old file whole.
TEST_F(Settings, FailedSaveKeepsTheOldFileWhole) {
  const std::vector<uint8_t> old = Encode(1, 0, kDefaults);
  WriteFile(old);
  Create();
  ComboBox1Select(g(), 0);
  g().Players[2].Keys[4] = 99;
  RunInChild([&] {
    // The 20-byte size limit is below the file's 42 bytes, so the write stops part-way. It is set
    // in the child process only, so the test process keeps its own limit.
    rlimit small{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &small), 0);
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveSettings(g());
    EXPECT_EQ(File(), old);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"pluven.dat"}) << "no temporary file left";
  });
}

TEST_F(Settings, AFolderNamedLikeTheFileCountsAsNoFile) {
  // A directory named like the settings file is read as no file: the system language and the
  // default keys apply, and saving leaves the directory in place.
  std::filesystem::create_directory(dir / "pluven.dat");
  for (uint16_t langId : {1031, 1033}) {
    headless.langId = langId;
    Game fresh(platform);
    FormCreate(fresh);
    EXPECT_EQ(fresh.Language, langId == 1031 ? 0 : 1);
    EXPECT_EQ(KeysOf(fresh), kDefaults);
  }
  SaveSettings(g());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "pluven.dat")) << "a folder is never replaced";
}

// A kill in the middle of a save leaves "<file>.XXXXXX"; the next start removes ours only.
TEST_F(Settings, TemporaryFilesOfCutShortSavesAreRemovedAndNoOthers) {
  const std::vector<uint8_t> any{1, 2, 3};
  // These carry a six-character suffix after the settings file or after a level name with a number
  // or Menue, so they are removed.
  for (const char* name : {"pluven.dat.a1B2c3", "Levels/Level3.ptl.XyZ789",
                           "Levels/Menue.ptl.000000", "Levels/Level12.ptl.abcdef"}) {
    dir.Write(name, any);
  }
  // These are kept: a three-character suffix, a file not of the game, a real level, a level name
  // without a number, and a two-character suffix.
  const char* kept[] = {"pluven.dat.bak", "notes.txt.abcdef", "Levels/Level3.ptl",
                        "Levels/LevelX.ptl.abcdef", "Levels/Level3.ptl.ab"};
  for (const char* name : kept) dir.Write(name, any);
  Create();
  RemoveStaleSettingsTemporaries(g().AppDir);
  RemoveStaleLevelTemporaries(g().AppDir + "Levels/");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (e.is_regular_file()) left.push_back(e.path().lexically_relative(dir.path()).string());
  }
  // The recursive iterator visits files in no defined order, so both lists are sorted before they
  // are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> want(std::begin(kept), std::end(kept));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

// ---- the settings window ----

TEST_F(Settings, WindowIsCentredOnTheScreen) {
  const struct {
    int w, h, left, top;
  } cases[] = {{1920, 1080, 640, 300}, {1280, 1024, 320, 272}, {640, 480, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    headless.screenWidth = c.w;
    headless.screenHeight = c.h;
    Game fresh(platform);
    FormCreate(fresh);
    EXPECT_EQ(headless.placedLeft, c.left);
    EXPECT_EQ(headless.placedTop, c.top);
    EXPECT_EQ(fresh.Controls.Caption, "PLUVEN Tillo 0.55");
    EXPECT_EQ(fresh.GameScreen, scrSettings);
  }
}

TEST_F(Settings, CaptionsFollowTheChosenLanguageAtOnce) {
  const struct {
    int language;
    const char *group, *fullScreen, *start, *player, *label1, *label2, *label3;
  } cases[] = {
      {1, "Settings", "Play in full screen mode", "Start game", "Player", "Select Language",
       "Keyboard control setting for ", "Key for"},
      {0, "Einstellungen", "Im Vollbildmodus starten", "Spiel starten", "Spieler",
       "Sprache auswählen", "Tastatursteuerung festlegen für", "Taste festlegen für"},
  };
  // The system starts German, so the first case switches to English, and every caption must change
  // on the select itself.
  headless.langId = 1031;
  Create();
  for (const auto& c : cases) {
    SCOPED_TRACE("language " + std::to_string(c.language));
    ComboBox1Select(g(), c.language);
    const SettingsControls& v = g().Controls;
    EXPECT_EQ(g().Language, c.language);
    EXPECT_EQ(v.ComboBox1, c.language);
    EXPECT_EQ(v.GroupBox1, c.group);
    EXPECT_EQ(v.CheckBox1Caption, c.fullScreen);
    EXPECT_EQ(v.Button1, c.start);
    for (int p = 0; p < kPlayers; ++p) {
      EXPECT_EQ(v.PlayerButtons[p], std::string(c.player) + " " + std::to_string(p + 1));
    }
    EXPECT_EQ(v.Label1, c.label1);
    EXPECT_EQ(v.Label2, c.label2);
    EXPECT_EQ(v.Label3, c.label3);
  }
}

TEST_F(Settings, KeyCaptureTakesFiveKeysInOrder) {
  const char* german[] = {"Taste festlegen für Links", "Taste festlegen für Rechts",
                          "Taste festlegen für Oben", "Taste festlegen für Unten",
                          "Taste festlegen für Button"};
  const char* english[] = {"Key for left", "Key for right", "Key for up", "Key for down",
                           "Key for button"};
  // Escape is captured like any key, and one key may fill several slots.
  const std::array<uint16_t, kKeysPerPlayer> pressed{VK_ESCAPE, 65, 65, 200, VK_ESCAPE};
  // The key file is removed each case, so every fresh game starts from the default keys and only
  // the captured player's five change.
  const struct { int player, language; } cases[] = {{2, 0}, {0, 0}, {3, 1}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("player " + std::to_string(c.player + 1) + ", language " +
                 std::to_string(c.language));
    std::filesystem::remove(dir / "pluven.dat");
    Game fresh(platform);
    FormCreate(fresh);
    ComboBox1Select(fresh, c.language);
    const char** labels = c.language == 0 ? german : english;

    PlayerButtonClick(fresh, c.player);
    // Slot 0 means no capture; player p's keys take slots 1 + 5 * p through 5 + 5 * p, and each
    // key pressed fills the next slot.
    EXPECT_EQ(fresh.KeyCaptureSlot, 1 + 5 * c.player);
    EXPECT_TRUE(fresh.Controls.Label3Visible);
    EXPECT_FALSE(fresh.Controls.GroupBox1Enabled);
    for (int k = 0; k < kKeysPerPlayer; ++k) {
      SCOPED_TRACE("key " + std::to_string(k));
      EXPECT_EQ(fresh.Controls.Label3, labels[k]);
      FormKeyDown(fresh, pressed[k]);
      EXPECT_EQ(fresh.GameScreen, scrSettings);
    }
    EXPECT_EQ(fresh.KeyCaptureSlot, 0);
    EXPECT_FALSE(fresh.Controls.Label3Visible);
    EXPECT_TRUE(fresh.Controls.GroupBox1Enabled);
    KeySet expected = kDefaults;
    expected[c.player] = pressed;
    EXPECT_EQ(KeysOf(fresh), expected);

    FormKeyDown(fresh, 70);  // capture is over: further keys change nothing
    EXPECT_EQ(KeysOf(fresh), expected);

    Button1Click(fresh);
    EXPECT_EQ(File(), Encode(static_cast<uint8_t>(c.language), 1, expected));
  }
}

TEST_F(Settings, KeysOutsideCaptureChangeNothing) {
  Create();
  // Outside a capture, Escape, a letter and Return all leave the screen, the keys and the controls
  // as they were.
  for (uint16_t key : {VK_ESCAPE, uint16_t{65}, VK_RETURN}) {
    SCOPED_TRACE("key " + std::to_string(key));
    FormKeyDown(g(), key);
    EXPECT_EQ(g().GameScreen, scrSettings);
    EXPECT_EQ(g().KeyCaptureSlot, 0);
    EXPECT_EQ(KeysOf(g()), kDefaults);
    EXPECT_FALSE(g().Controls.Label3Visible);
    EXPECT_TRUE(g().Controls.GroupBox1Enabled);
    EXPECT_TRUE(g().Controls.GroupBox1Visible);
  }
}

// ---- the key set-up's aids ----

TEST_F(Settings, SharedKeysAreMarkedOnEveryUserAndNamedOnce) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, int, uint16_t>> changes;  // player, key, code
    // One bitmask per player, where bit k marks key k as shared. So 4 marks player 4's up key, and
    // 0b10001 marks player 3's left and button keys.
    std::array<uint8_t, kPlayers> marks;
    std::string line;
  } cases[] = {
      {"the defaults", {}, {0, 0, 0, 0}, ""},
      {"J for two players", {{1, 0, 'J'}}, {1, 1, 0, 0}, "J: player 1 left, player 2 left"},
      {"J thrice",
       {{1, 0, 'J'}, {3, 2, 'J'}},
       {1, 1, 0, 4},
       "J: player 1 left, player 2 left, player 4 up"},
      {"one player, two directions",
       {{2, 4, 'D'}},
       {0, 0, 0b10001, 0},
       "D: player 3 left, player 3 button"},
      {"a plain Ctrl answers the right one",
       {{3, 4, 17}},
       {0b10000, 0b10000, 0, 0b10000},
       "Right Ctrl: player 1 button, player 4 button; Left Ctrl: player 2 button, player 4 "
       "button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeySet keys = kDefaults;
    for (auto [p, k, code] : c.changes) keys[p][k] = code;
    WriteFile(Encode(1, 0, keys));
    Create();
    EXPECT_EQ(g().Controls.KeyClashes, c.marks);
    EXPECT_EQ(g().Controls.Clashes, c.line);
  }
  // Key names follow the language: English first, then German after switching to language 0.
  EXPECT_EQ(g().Controls.PlayerKeys[0][4], "Right Ctrl");
  ComboBox1Select(g(), 0);
  EXPECT_EQ(g().Controls.PlayerKeys[1][0], "Pfeil links");
}

TEST_F(Settings, ACaptureNamesThePlayerAndCancelGivesTheOldKeysBack) {
  WriteFile(Encode(1, 0, kDefaults));
  Create();
  // The capture line names the player and the key that comes next, and each captured key updates
  // the clash marks at once.
  PlayerButtonClick(g(), 1);
  EXPECT_EQ(g().Controls.CaptureLine, "Player 2 \u2014 left");
  CaptureKey(g(), 'J');  // player 1's left: marked at once
  EXPECT_EQ(g().Controls.Clashes, "J: player 1 left, player 2 left");
  CaptureKey(g(), 'Q');
  EXPECT_EQ(g().Controls.CaptureLine, "Player 2 \u2014 up");
  // Button 6 ends the capture and restores every key from before it, so the clash line follows the
  // restored keys. With no capture running, a second click changes nothing.
  g().OnButtonClick(6);
  EXPECT_EQ(KeysOf(g()), kDefaults);
  EXPECT_EQ(g().KeyCaptureSlot, 0);
  EXPECT_FALSE(g().Controls.Label3Visible);
  EXPECT_TRUE(g().Controls.GroupBox1Enabled);
  EXPECT_EQ(g().Controls.CaptureLine, "");
  EXPECT_EQ(g().Controls.Clashes, "") << "the marks follow the keys given back";
  g().OnButtonClick(6);  // no capture: nothing to give back
  EXPECT_EQ(KeysOf(g()), kDefaults);
}

}  // namespace
}  // namespace tillo::test
