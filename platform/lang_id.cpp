/*
 * Turns a POSIX locale name into a Windows language id from a fixed table. An exact language and
 * country match wins; otherwise the language's first table entry is used; otherwise the result is
 * 1033.
 */
#include "platform/lang_id.h"

#include <string>

namespace tillo {
namespace {

struct Entry {
  std::string_view locale;
  uint16_t id;
};

// Language and country as Windows numbers them; the first entry of a language is its primary.
constexpr Entry kIds[] = {
    {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de_LU", 4103}, {"de_LI", 5127},
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129},
    {"en_IE", 6153}, {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108},
    {"it_IT", 1040}, {"it_CH", 2064}, {"es_ES", 3082}, {"es_MX", 2058}, {"nl_NL", 1043},
    {"nl_BE", 2067}, {"pt_BR", 1046}, {"pt_PT", 2070}, {"da_DK", 1030}, {"sv_SE", 1053},
    {"nb_NO", 1044}, {"fi_FI", 1035}, {"pl_PL", 1045}, {"cs_CZ", 1029}, {"hu_HU", 1038},
    {"ru_RU", 1049}, {"tr_TR", 1055}, {"el_GR", 1032}, {"ja_JP", 1041}, {"zh_CN", 2052},
    {"ko_KR", 1042},
};

}  // namespace

uint16_t LangIdFromLocale(std::string_view locale) {
  // Drops the codeset and the modifier first, so "de_AT.UTF-8@euro" becomes "de_AT", and the
  // language part is then "de".
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  std::string_view language = name.substr(0, name.find('_'));
  const Entry* primary = nullptr;
  for (const Entry& e : kIds) {
    if (e.locale == name) return e.id;
    // Only the first matching entry is kept, so "de_BE" falls back to "de_DE", 1031; "C" and ""
    // match nothing.
    if (!primary && e.locale.substr(0, 2) == language) primary = &e;
  }
  return primary ? primary->id : 1033;
}

}  // namespace tillo
