/*
 * Checks the two-language text table against a fixed list of German and English strings, one pair
 * per text number. It also checks that the umlauts are stored as the same UTF-8 byte sequences,
 * whatever character sets the compiler uses.
 */
#include "frontend/text_table.h"

#include <gtest/gtest.h>

#include <string>

namespace tillo {
namespace {

struct Entry {
  const char* german;
  const char* english;
};

// Index k pairs with TextTable[0][k] (German) and TextTable[1][k] (English), so entries must stay
// in the table's order.
const Entry kExpected[kTextCount] = {
    {"Spielen", "Play"},
    {"Editor", "Editor"},
    {"Credits", "Credits"},
    {"Beenden", "Exit"},
    {"Speichere aktuelles Level unter der Nummer", "Save current level to the number"},
    {"Lade das Level mit der Nummer", "Load the level with the number"},
    {"Level existiert. Überschreiben? (Ja=Enter, Nein=ESC)",
     "Level still exists. Overwrite it? (Yes=Enter No=ESC)"},
    {"Nicht gespeichert. Fortfahren? (Ja=Enter, Nein=ESC)",
     "Level was not saved. Continue? (Yes=Enter No=ESC)"},
    {"Es ist ein Fehler beim Speichern aufgetreten.", "There is an error occurred while saving."},
    {"Es ist ein Fehler beim Laden aufgetreten.", "There is an error occurred while loading."},
    {"Niemand", "Nobody"},
    {"Spieler", "Player"},
    {"gewinnt!", "has won!"},
    {"Programmierer", "Programer"},
    {"Musik und SFX", "Music and SFX"},
    {"Grafik", "Graphics"},
    {"Und mehr... Schau in", "And many more... Look at"},
    {"Einstellungen", "Settings"},
    {"Im Vollbildmodus starten", "Play in full screen mode"},
    {"Sprache auswählen", "Select Language"},
    {"Spiel starten", "Start game"},
    {"Tastatursteuerung festlegen für", "Keyboard control setting for "},
    {"Taste festlegen für", "Key for"},
    {"Links", "left"},
    {"Rechts", "right"},
    {"Oben", "up"},
    {"Unten", "down"},
    {"Button", "button"},
};

TEST(TextTable, EveryEntryInBothLanguages) {
  // ASSERT rather than EXPECT, so the loop never indexes a language row that is not there.
  ASSERT_EQ(TextTable.size(), 2u);
  for (int k = 0; k < kTextCount; ++k) {
    // Adds the entry number to any failure below, since the strings alone may not show which index
    // broke.
    SCOPED_TRACE("entry " + std::to_string(k));
    EXPECT_EQ(TextTable[0][k], kExpected[k].german);
    EXPECT_EQ(TextTable[1][k], kExpected[k].english);
  }
}

// The umlauts must be UTF-8 whatever the source or execution character set.
TEST(TextTable, UmlautsAreUtf8) {
  // The literal is split because a \x escape takes every following hex digit, and "be" would
  // otherwise join the escape.
  EXPECT_NE(TextTable[0][6].find("\xC3\x9C"
                                 "berschreiben"),
            std::string_view::npos);
  EXPECT_NE(TextTable[0][19].find("ausw\xC3\xA4hlen"), std::string_view::npos);
  // Entries 21 and 22 both end with the same umlauted word.
  EXPECT_TRUE(TextTable[0][21].ends_with("f\xC3\xBCr"));
  EXPECT_TRUE(TextTable[0][22].ends_with("f\xC3\xBCr"));
}

}  // namespace
}  // namespace tillo
