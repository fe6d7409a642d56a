/*
 * Builds the texts main prints for a wrong command line, for --help and for --version. Each is one
 * string whose lines end in a newline. The caller decides between German and English.
 */
#include "app/usage.h"

#include "frontend/settings_window.h"

namespace tillo {

// Both languages share form, so only the label before it and the closing hint differ.
std::string UsageText(bool german) {
  std::string form =
      "tillo [--replay FILE [--headless] | --host [PORT] | --join ADDRESS[:PORT]]\n"
      "       tillo --help | --version\n";
  return german ? "Aufruf: " + form + "Mehr mit »tillo --help«.\n"
                : "usage: " + form + "More with 'tillo --help'.\n";
}

// The German text returns early and the English one follows. Both list the same options in the
// same order, so adding or changing an option means editing both texts and also form in UsageText.
std::string HelpText(bool german) {
  if (german) {
    return "Aufruf: tillo [OPTION]\n"
           "PLUVEN Tillo: zwei bis vier Spieler an einer Tastatur, mit Bomben und Leveleditor.\n"
           "Ohne Option öffnet das Spiel sein Einstellungsfenster.\n\n"
           "  --replay DATEI        zeigt eine aufgezeichnete Runde (ein Journal aus Replays/)\n"
           "  --replay DATEI --headless\n"
           "                        spielt sie ohne Fenster nach und schreibt\n"
           "                        »winner N frames F state HASH«\n"
           "  --host [PORT]         leitet ein Netzwerkspiel (Port 24860, wenn keiner genannt)\n"
           "  --join ADRESSE[:PORT] tritt dem Netzwerkspiel eines anderen Rechners bei\n"
           "  --help                zeigt diese Hilfe\n"
           "  --version             zeigt die Version\n\n"
           "Ein installiertes Spiel speichert Einstellungen in $XDG_CONFIG_HOME/tillo/\n"
           "(~/.config/tillo/), Runden und eigene Level in $XDG_DATA_HOME/tillo/\n"
           "(~/.local/share/tillo/).\n";
  }
  return "usage: tillo [OPTION]\n"
         "PLUVEN Tillo: two to four players at one keyboard, with bombs and a level editor.\n"
         "Without an option the game opens its settings window.\n\n"
         "  --replay FILE         shows a recorded round (a journal from Replays/)\n"
         "  --replay FILE --headless\n"
         "                        replays it without a window and prints\n"
         "                        'winner N frames F state HASH'\n"
         "  --host [PORT]         hosts a network game (port 24860 unless given)\n"
         "  --join ADDRESS[:PORT] joins another machine's network game\n"
         "  --help                shows this help\n"
         "  --version             shows the version\n\n"
         "An installed game keeps its settings in $XDG_CONFIG_HOME/tillo/ (~/.config/tillo/),\n"
         "its rounds and the user's levels in $XDG_DATA_HOME/tillo/ (~/.local/share/tillo/).\n";
}

// kVersion reaches this file through frontend/settings_window.h. The result ends in a newline like
// the other texts, so main can print it with fputs as it stands.
std::string VersionText() {
  return std::string("PLUVEN Tillo ") + kVersion + "\n";
}

}  // namespace tillo
