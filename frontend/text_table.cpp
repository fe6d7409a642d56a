// The texts stand exactly as the game has always shown them, odd spacing and spelling
// included (English entry 21 ends in a space; "Programer").
#include "frontend/text_table.h"

namespace tillo {

// The table is indexed as [language][entry]: Text() reads row GameState::Language and column k, so
// Language must be 0 or 1 and k must lie between 0 and 27. Both rows list the same texts in the
// same order, and callers choose a text by position alone. For example, entry 13 is
// "Programmierer" in row 0 and "Programer" in row 1. A new text needs an entry at the same
// position in both rows and a larger kTextCount. A row with too few initializers still compiles,
// and its missing entries are left as empty views.
const std::array<std::array<std::string_view, kTextCount>, 2> TextTable{{
    {
        "Spielen",
        "Editor",
        "Credits",
        "Beenden",
        "Speichere aktuelles Level unter der Nummer",
        "Lade das Level mit der Nummer",
        "Level existiert. Überschreiben? (Ja=Enter, Nein=ESC)",
        "Nicht gespeichert. Fortfahren? (Ja=Enter, Nein=ESC)",
        "Es ist ein Fehler beim Speichern aufgetreten.",
        "Es ist ein Fehler beim Laden aufgetreten.",
        "Niemand",
        "Spieler",
        "gewinnt!",
        "Programmierer",
        "Musik und SFX",
        "Grafik",
        "Und mehr... Schau in",
        "Einstellungen",
        "Im Vollbildmodus starten",
        "Sprache auswählen",
        "Spiel starten",
        "Tastatursteuerung festlegen für",
        "Taste festlegen für",
        "Links",
        "Rechts",
        "Oben",
        "Unten",
        "Button",
    },
    {
        "Play",
        "Editor",
        "Credits",
        "Exit",
        "Save current level to the number",
        "Load the level with the number",
        "Level still exists. Overwrite it? (Yes=Enter No=ESC)",
        "Level was not saved. Continue? (Yes=Enter No=ESC)",
        "There is an error occurred while saving.",
        "There is an error occurred while loading.",
        "Nobody",
        "Player",
        "has won!",
        "Programer",
        "Music and SFX",
        "Graphics",
        "And many more... Look at",
        "Settings",
        "Play in full screen mode",
        "Select Language",
        "Start game",
        "Keyboard control setting for ",
        "Key for",
        "left",
        "right",
        "up",
        "down",
        "button",
    },
}};

// The session holds at most eight machines (net/protocol.h: kMostMachines).
const std::array<std::array<std::string_view, kWatchTextCount>, 2> WatchTextTable{{
    {
        "Zuschauen",
        "Zuschauer: ",
        " schaut zu.",
        "Hier: nur zuschauen",
        "Im Spiel sind schon 8 Rechner (Spieler und Zuschauer).",
        " abgewiesen: schon 8 Rechner im Spiel.",
    },
    {
        "Watch",
        "Watching: ",
        " watches.",
        "Here: watching only",
        "The game already has 8 machines (players and watchers).",
        " refused: 8 machines are in the game already.",
    },
}};

}  // namespace tillo
