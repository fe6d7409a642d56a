// make_level: turns a readable level map (assets/levels/*.txt) into the 1120-byte level file the
// game loads from Levels/.
//
//   make_level <map.txt> <out.ptl>
//
// A map is 28 rows of 40 characters, one character per cell, top row first. Lines starting with
// ';' are comments and blank lines are skipped, so a map can carry its own title and notes.
//
// Legend (the full table with pictures in mind is in assets/levels/README.md):
//   .  free cell, floor 0          ,  free cell, floor 1
//   Letters are blocks: UPPERCASE stands on floor 0, lowercase on floor 1.
//   X  breakable block (1)
//   R  top-left frame corner (2)   T  top-right corner (3)
//   J  bottom-right corner (4)     L  bottom-left corner (5)
//   H  horizontal frame edge (6)   V  vertical frame edge (7)
//   N E S W  first rotatable block at 0, 90, 180, 270 degrees (8..11)
//   A B C D  second rotatable block at 0, 90, 180, 270 degrees (12..15)
//   F G K M O P  decorative solid blocks (16..21)
//
// The file is column-major: cell (c, r) is byte c * 28 + r, bit 7 the floor, bits 0..6 the block.
// Any mistake in a map stops the build with "file:line:column: what is wrong" and exit code 1,
// so a broken level never reaches the game folder.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 28;
constexpr uint8_t kFloor1 = 0x80;

struct Glyph {
  char ch;
  uint8_t code;
};

constexpr std::array<Glyph, 21> kGlyphs{{
    {'X', 1},  {'R', 2},  {'T', 3},  {'J', 4},  {'L', 5},  {'H', 6},  {'V', 7},
    {'N', 8},  {'E', 9},  {'S', 10}, {'W', 11}, {'A', 12}, {'B', 13}, {'C', 14},
    {'D', 15}, {'F', 16}, {'G', 17}, {'K', 18}, {'M', 19}, {'O', 20}, {'P', 21},
}};

// The cell byte for one map character, or nothing for a character outside the legend.
std::optional<uint8_t> CellByte(char ch) {
  if (ch == '.') return uint8_t{0};
  if (ch == ',') return kFloor1;
  bool lower = ch >= 'a' && ch <= 'z';
  char upper = lower ? static_cast<char>(ch - 'a' + 'A') : ch;
  for (const Glyph& g : kGlyphs) {
    if (g.ch == upper) return static_cast<uint8_t>(g.code | (lower ? kFloor1 : 0));
  }
  return std::nullopt;
}

std::string Printable(char ch) {
  auto u = static_cast<unsigned char>(ch);
  if (u >= 0x20 && u < 0x7f) return std::string("'") + ch + "'";
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", u);
  return buf;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: make_level <map.txt> <out.ptl>");
  const std::string mapPath = argv[1];
  const std::string outPath = argv[2];

  std::ifstream in(mapPath, std::ios::binary);
  if (!in) return Fail(mapPath + ": cannot open the map");
  std::stringstream text;
  text << in.rdbuf();

  std::array<uint8_t, kColumns * kRows> cells{};
  int rowsRead = 0;
  int lineNo = 0;
  std::string line;
  while (std::getline(text, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // maps edited on Windows
    if (line.empty() || line.front() == ';') continue;
    const std::string where = mapPath + ":" + std::to_string(lineNo);
    if (rowsRead == kRows) {
      return Fail(where + ": map row " + std::to_string(rowsRead + 1) +
                  " is one too many, a map has " + std::to_string(kRows) + " rows");
    }
    if (static_cast<int>(line.size()) != kColumns) {
      return Fail(where + ": row has " + std::to_string(line.size()) +
                  " characters, a map row needs " + std::to_string(kColumns));
    }
    for (int c = 0; c < kColumns; ++c) {
      std::optional<uint8_t> cell = CellByte(line[c]);
      if (!cell) {
        return Fail(where + ":" + std::to_string(c + 1) + ": unknown character " +
                    Printable(line[c]) + " (see the legend in assets/levels/README.md)");
      }
      cells[c * kRows + rowsRead] = *cell;
    }
    ++rowsRead;
  }
  if (rowsRead != kRows) {
    return Fail(mapPath + ": map has " + std::to_string(rowsRead) + " rows, it needs " +
                std::to_string(kRows));
  }

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(cells.data()),
            static_cast<std::streamsize>(cells.size()));
  out.close();
  if (!out) {
    std::remove(outPath.c_str());  // a half-written level would load as a broken field
    return Fail(outPath + ": cannot write the level file");
  }
  return 0;
}
