// Draws every picture of the game from the readable sources in assets/art.
//
// The small pieces (figures, bombs, tiles, icons, letters) are kept there as text maps, one
// character per pixel, with the colours named once in palette.txt. The large pictures (title,
// logo, menu buttons, winner screen) are put together here from those pieces, scaled by whole
// numbers only, so every picture stays crisp and uses the same few colours.
//
//   make_art <folder with the text maps> <folder to write the PNGs into>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};
constexpr Rgba kClear{};

struct Image {
  int w = 0, h = 0;
  std::vector<Rgba> px;

  Image() = default;
  Image(int width, int height, Rgba fill = kClear)
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  Rgba& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  Rgba At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  bool Solid(int x, int y) const { return Inside(x, y) && At(x, y).a != 0; }
};

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

// --- the sources ---------------------------------------------------------------------------

struct Map {
  std::vector<std::string> rows;
  std::string where;  // file:line, for messages
};

class Art {
 public:
  explicit Art(const fs::path& folder) {
    LoadPalette(folder / "palette.txt");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".txt" && entry.path().filename() != "palette.txt") {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) LoadMaps(file);
  }

  Rgba Colour(char key) const {
    auto it = palette_.find(key);
    if (it == palette_.end()) Fail(std::string("palette.txt has no colour '") + key + "'");
    return it->second;
  }

  const std::array<char, 3>& Ramp(int player) const { return ramps_.at(size_t(player)); }

  const Map& Get(const std::string& name) const {
    auto it = maps_.find(name);
    if (it == maps_.end()) Fail("no map named '" + name + "' in the art folder");
    used_.insert(name);
    return it->second;
  }

  // A map in colour. The figures are drawn with 1, 2 and 3 for the light, main and shaded
  // tone of their player's colour; `player` picks the ramp that replaces them.
  Image Picture(const std::string& name, int player = 0) const {
    const Map& map = Get(name);
    Image image(int(map.rows[0].size()), int(map.rows.size()));
    for (int y = 0; y < image.h; ++y) {
      for (int x = 0; x < image.w; ++x) {
        char key = map.rows[size_t(y)][size_t(x)];
        if (key >= '1' && key <= '3') key = Ramp(player)[size_t(key - '1')];
        auto it = palette_.find(key);
        if (it == palette_.end()) {
          Fail(map.where + ": '" + name + "' uses '" + std::string(1, key) +
               "', which palette.txt does not name");
        }
        image.At(x, y) = it->second;
      }
    }
    return image;
  }

  // A map read as a shape: every character but '.' is inside.
  std::vector<std::string> Shape(const std::string& name) const { return Get(name).rows; }

  // Every map should end up in some picture; one that does not is usually a misspelt name.
  void CheckAllUsed() const {
    for (const auto& [name, map] : maps_) {
      if (!used_.count(name)) Fail(map.where + ": map '" + name + "' is drawn nowhere");
    }
  }

 private:
  void LoadPalette(const fs::path& file) {
    std::ifstream in(file);
    if (!in) Fail("cannot read " + file.string());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::istringstream words(line);
      std::string key, value;
      if (!(words >> key) || key[0] == '#') continue;
      const std::string where = file.filename().string() + ":" + std::to_string(number);
      if (key == "player") {
        int player = -1;
        std::string light, main, shade;
        if (!(words >> player >> light >> main >> shade) || player < 0 || player > 3 ||
            light.size() != 1 || main.size() != 1 || shade.size() != 1) {
          Fail(where + ": expected 'player N light main shade'");
        }
        ramps_[size_t(player)] = {light[0], main[0], shade[0]};
        continue;
      }
      if (key.size() != 1 || !(words >> value)) Fail(where + ": expected 'C #rrggbb name'");
      if (value == "transparent") {
        palette_[key[0]] = kClear;
      } else if (value.size() == 7 && value[0] == '#') {
        const unsigned long rgb = std::stoul(value.substr(1), nullptr, 16);
        palette_[key[0]] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
      } else {
        Fail(where + ": colour must be #rrggbb or transparent");
      }
    }
    for (const auto& ramp : ramps_) {
      for (char key : ramp) Colour(key);
    }
  }

  // Maps are "= name" followed by their rows, up to the next blank line. Lines outside a map
  // starting with '#' are comments.
  void LoadMaps(const fs::path& file) {
    std::ifstream in(file);
    if (!in) Fail("cannot read " + file.string());
    std::string line, name;
    Map* current = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string where = file.filename().string() + ":" + std::to_string(number);
      if (line.empty()) {
        current = nullptr;
        continue;
      }
      if (!current && line[0] == '#') continue;
      if (!current && line.rfind("= ", 0) == 0) {
        name = line.substr(2);
        if (maps_.count(name)) Fail(where + ": second map named '" + name + "'");
        current = &maps_[name];
        current->where = where;
        continue;
      }
      if (!current) Fail(where + ": row outside a map (a map starts with '= name')");
      if (!current->rows.empty() && line.size() != current->rows[0].size()) {
        Fail(where + ": row of '" + name + "' is " + std::to_string(line.size()) +
             " wide, the first was " + std::to_string(current->rows[0].size()));
      }
      current->rows.push_back(line);
    }
  }

  std::map<char, Rgba> palette_;
  std::array<std::array<char, 3>, 4> ramps_{};
  std::map<std::string, Map> maps_;
  mutable std::set<std::string> used_;
};

// --- putting pictures together ---------------------------------------------------------------

// Copies `src` onto `dst` with its top-left at (x, y), every pixel as a scale x scale block;
// transparent pixels leave `dst` as it was.
void Paste(Image& dst, const Image& src, int x, int y, int scale = 1) {
  for (int sy = 0; sy < src.h; ++sy) {
    for (int sx = 0; sx < src.w; ++sx) {
      const Rgba c = src.At(sx, sy);
      if (c.a == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          const int px = x + sx * scale + dx, py = y + sy * scale + dy;
          if (dst.Inside(px, py)) dst.At(px, py) = c;
        }
      }
    }
  }
}

Image Mirror(const Image& src) {
  Image out(src.w, src.h);
  for (int y = 0; y < src.h; ++y) {
    for (int x = 0; x < src.w; ++x) out.At(src.w - 1 - x, y) = src.At(x, y);
  }
  return out;
}

// A quarter turn clockwise, as the game turns its patterns.
Image TurnClockwise(const Image& src) {
  Image out(src.h, src.w);
  for (int y = 0; y < src.h; ++y) {
    for (int x = 0; x < src.w; ++x) out.At(src.h - 1 - y, x) = src.At(x, y);
  }
  return out;
}

Image Turn(Image image, int quarters) {
  for (int i = 0; i < quarters; ++i) image = TurnClockwise(image);
  return image;
}

void FillRect(Image& dst, int x, int y, int w, int h, Rgba c) {
  for (int py = y; py < y + h; ++py) {
    for (int px = x; px < x + w; ++px) {
      if (dst.Inside(px, py)) dst.At(px, py) = c;
    }
  }
}

// Rings every solid pixel with `c` where the ring falls on transparent pixels.
Image Outline(const Image& src, Rgba c) {
  Image out(src.w + 2, src.h + 2);
  Paste(out, src, 1, 1);
  for (int y = 0; y < out.h; ++y) {
    for (int x = 0; x < out.w; ++x) {
      if (out.At(x, y).a != 0) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) near = src.Solid(x - 1 + dx, y - 1 + dy);
      }
      if (near) out.At(x, y) = c;
    }
  }
  return out;
}

// A shadow of the whole shape, (d, d) down-right, behind it.
Image WithShadow(const Image& src, int d, Rgba c) {
  Image out(src.w + d, src.h + d);
  for (int y = 0; y < src.h; ++y) {
    for (int x = 0; x < src.w; ++x) {
      if (src.At(x, y).a != 0) out.At(x + d, y + d) = c;
    }
  }
  Paste(out, src, 0, 0);
  return out;
}

struct LetterStyle {
  std::vector<Rgba> bands;  // fill from the top of the tallest letter down
  Rgba light, dark;         // along the upper and the lower edges of each stroke
  Rgba outline, shadow;
};

// Words set in the chunky letters of font.txt: each letter is filled with bands from top to
// bottom, lit along its upper edges and darkened along its lower ones, then outlined and given
// a drop shadow. Drawn at one pixel per font cell; the caller scales it.
Image Lettering(const Art& art, std::string_view text, const LetterStyle& style) {
  std::vector<std::vector<std::string>> glyphs;
  int width = 0, height = 0;
  for (char letter : text) {
    glyphs.push_back(art.Shape(std::string("letter_") + letter));
    width += int(glyphs.back()[0].size()) + 1;
    height = std::max(height, int(glyphs.back().size()));
  }
  Image ink(width - 1, height);
  int x0 = 0;
  for (const auto& glyph : glyphs) {
    const int top = height - int(glyph.size());
    for (int y = 0; y < int(glyph.size()); ++y) {
      for (int x = 0; x < int(glyph[0].size()); ++x) {
        if (glyph[size_t(y)][size_t(x)] == '.') continue;
        const int row = top + y;
        ink.At(x0 + x, row) = style.bands[size_t(row) * style.bands.size() / size_t(height)];
      }
    }
    x0 += int(glyph[0].size()) + 1;
  }
  Image lit = ink;
  for (int y = 0; y < ink.h; ++y) {
    for (int x = 0; x < ink.w; ++x) {
      if (!ink.Solid(x, y)) continue;
      if (!ink.Solid(x, y - 1)) {
        lit.At(x, y) = style.light;
      } else if (!ink.Solid(x, y + 1)) {
        lit.At(x, y) = style.dark;
      }
    }
  }
  return WithShadow(Outline(lit, style.outline), 1, style.shadow);
}

// Horizontal colour bands from top to bottom, each running into the next through a few rows
// of ordered dither, in blocks of `unit` pixels so they match the scaled pieces drawn over them.
Image Bands(int w, int h, const std::vector<Rgba>& colours, int unit) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  constexpr int kBlendRows = 3;
  Image out(w, h);
  const int cellsHigh = (h + unit - 1) / unit;
  const int cellsWide = (w + unit - 1) / unit;
  const int bandHigh = std::max(kBlendRows + 1, cellsHigh / int(colours.size()));
  for (int cy = 0; cy < cellsHigh; ++cy) {
    const int band = std::min(cy / bandHigh, int(colours.size()) - 1);
    const int intoBlend = cy - band * bandHigh - (bandHigh - kBlendRows) + 1;
    const bool last = band + 1 >= int(colours.size());
    const int level = last || intoBlend <= 0 ? 0 : intoBlend * 16 / (kBlendRows + 1);
    for (int cx = 0; cx < cellsWide; ++cx) {
      const bool next = kBayer[cy % 4][cx % 4] < level;
      FillRect(out, cx * unit, cy * unit, unit, unit, colours[size_t(band + (next ? 1 : 0))]);
    }
  }
  return out;
}

// A plate with its corners cut round: a dark outline, a lit rim along the top and the left, a
// shaded rim along the bottom and the right.
void Plate(Image& dst, int x, int y, int w, int h, Rgba outline, Rgba light, Rgba face,
           Rgba shade) {
  // How far in from the nearest corner a pixel is; the first three cells are cut away.
  auto cut = [&](int px, int py) {
    const int cx = std::min(px, w - 1 - px), cy = std::min(py, h - 1 - py);
    return cx < 3 && cy < 3 && cx + cy < 3;
  };
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      if (cut(px, py)) continue;
      const bool rim = px == 0 || py == 0 || px == w - 1 || py == h - 1 || cut(px - 1, py) ||
                       cut(px + 1, py) || cut(px, py - 1) || cut(px, py + 1);
      Rgba c = face;
      if (rim) {
        c = outline;
      } else if (py <= 2 || px <= 2) {
        c = (py <= 1 || px <= 1) ? light : face;
        if (py >= h - 4 || px >= w - 4) c = shade;
      } else if (py >= h - 3 || px >= w - 3) {
        c = shade;
      }
      dst.At(x + px, y + py) = c;
    }
  }
}

// --- checks on pieces that must join -------------------------------------------------------

std::vector<Rgba> Column(const Image& image, int x) {
  std::vector<Rgba> out;
  for (int y = 0; y < image.h; ++y) out.push_back(image.At(x, y));
  return out;
}

std::vector<Rgba> Row(const Image& image, int y) {
  std::vector<Rgba> out;
  for (int x = 0; x < image.w; ++x) out.push_back(image.At(x, y));
  return out;
}

void MustMatch(const std::vector<Rgba>& a, const std::vector<Rgba>& b, const std::string& what) {
  if (a != b) Fail("pieces do not join: " + what);
}

std::vector<Rgba> Reversed(std::vector<Rgba> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// The game lays flames and the frame from a few patterns turned in quarter steps; a seam that
// does not line up shows on every level, so the joins are checked here rather than by eye.
void CheckJoins(const Image& end, const Image& middle, const Image& centre, const Image& corner,
                const Image& edge) {
  const auto flame = Column(middle, 0);
  MustMatch(flame, Reversed(flame), "the flame middle is not symmetric top to bottom");
  MustMatch(Column(middle, 15), flame, "the flame middle does not tile with itself");
  MustMatch(Column(end, 15), flame, "flame end -> middle");
  MustMatch(Column(centre, 0), flame, "flame centre, left side");
  MustMatch(Column(centre, 15), flame, "flame centre, right side");
  MustMatch(Row(centre, 0), flame, "flame centre, top side");
  MustMatch(Row(centre, 15), flame, "flame centre, bottom side");

  const auto wall = Column(edge, 0);
  MustMatch(wall, Reversed(wall), "the frame edge is not symmetric top to bottom");
  MustMatch(Column(edge, 15), wall, "the frame edge does not tile with itself");
  MustMatch(Column(corner, 15), wall, "frame corner -> top edge");
  MustMatch(Row(corner, 15), wall, "frame corner -> side edge");
}

// --- the pictures --------------------------------------------------------------------------

constexpr int kTile = 16;

// The figures' frames in the order the game numbers them; facing right is facing left mirrored.
const std::array<std::string, 12> kFigureFrames = {
    "down_stand", "down_step1", "down_step2", "up_stand",   "up_step1",   "up_step2",
    "left_stand", "left_step1", "left_step2", "left_stand", "left_step1", "left_step2"};

// Patterns 48 and on, in order.
const std::vector<std::string> kBlockPieces = {
    "bomb_1",       "bomb_2",       "bomb_3",       "bomb_4",      "bomb_5",     "bomb_6",
    "flame_end",    "flame_middle", "flame_centre", "floor_stone", "floor_sand", "crate",
    "frame_corner", "frame_edge",   "pipe_end",     "arrow_block", "granite",    "steel_block",
    "pillar",       "drum",         "tree",         "statue"};

Image Figure(const Art& art, int player, int frame) {
  Image image = art.Picture("figure_" + kFigureFrames[size_t(frame)], player);
  return frame >= 9 ? Mirror(image) : image;
}

Image Blocks(const Art& art) {
  Image sheet(16 * kTile, 5 * kTile);
  auto put = [&](int slot, const Image& piece) {
    if (piece.w != kTile || piece.h != kTile)
      Fail("pattern " + std::to_string(slot) + " is not 16 x 16");
    Paste(sheet, piece, (slot % 16) * kTile, (slot / 16) * kTile);
  };
  for (int player = 0; player < 4; ++player) {
    for (int frame = 0; frame < 12; ++frame) put(player * 12 + frame, Figure(art, player, frame));
  }
  for (size_t i = 0; i < kBlockPieces.size(); ++i) {
    put(48 + int(i), art.Picture(kBlockPieces[i]));
  }
  for (int player = 0; player < 4; ++player) put(70 + player, art.Picture("gravestone", player));
  put(74, art.Picture("shade"));
  // Patterns 75 to 78: the power-ups in the order the game numbers them.
  const char* powerUps[] = {"powerup_bomb", "powerup_flame", "powerup_full_flame", "powerup_kick"};
  for (int k = 0; k < 4; ++k) put(75 + k, art.Picture(powerUps[k]));
  CheckJoins(art.Picture("flame_end"), art.Picture("flame_middle"), art.Picture("flame_centre"),
             art.Picture("frame_corner"), art.Picture("frame_edge"));
  return sheet;
}

constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};  // px

Image Icon(const Art& art) {
  return art.Picture("icon_bomb");
}

// The desktop's icon at `size` px: the 32 px window icon scaled by whole pixels, else (16 and
// 48 px) the 16 px bomb of the playfield, which stays crisp where the big one would blur.
Image DesktopIcon(const Art& art, int size) {
  const Image small = art.Picture("bomb_1"), big = Icon(art);
  const Image& source = size % big.w == 0 ? big : small;
  if (size % source.w != 0) Fail("no whole-pixel icon at " + std::to_string(size) + " px");
  Image out(size, size);
  Paste(out, source, 0, 0, size / source.w);
  return out;
}

Image Disks(const Art& art) {
  Image out(96, 32);
  Paste(out, art.Picture("icon_save"), 0, 0);
  Paste(out, art.Picture("icon_load"), 32, 0);
  Paste(out, art.Picture("icon_new"), 64, 0);
  return out;
}

// The studio's sign, drawn on white: a rain cloud over the name.
Image Logo(const Art& art) {
  Image out(424, 480);
  const Image emblem = art.Picture("logo_emblem");
  Paste(out, emblem, (out.w - emblem.w * 5) / 2, 86, 5);
  auto c = [&](char key) { return art.Colour(key); };
  const LetterStyle style{{c('c'), c('c'), c('U'), c('U')}, c('C'), c('u'), c('K'), c('H')};
  const Image name = Lettering(art, "PLUVEN", style);
  constexpr int kScale = 7;
  Paste(out, name, (out.w - name.w * kScale) / 2, 310, kScale);
  return out;
}

// The title: the name in big letters over an evening sky, and a round in full swing below it,
// built from the game's own pieces at four times their size.
Image Titel(const Art& art) {
  constexpr int kScale = 4;
  constexpr int kCell = kTile * kScale;
  constexpr int kWallTop = 288, kGroundTop = 352;
  Image out(640, 480);
  Paste(out,
        Bands(640, kWallTop, {art.Colour('u'), art.Colour('U'), art.Colour('c'), art.Colour('C')},
              kScale),
        0, 0);
  const Image cloud = art.Picture("cloud");
  Paste(out, cloud, 20, 184, kScale);
  Paste(out, cloud, 500, 196, kScale);
  for (int col = 0; col < 10; ++col) {
    Paste(out, art.Picture("frame_edge"), col * kCell, kWallTop, kScale);
    for (int row = 0; row < 2; ++row) {
      Paste(out, art.Picture("floor_sand"), col * kCell, kGroundTop + row * kCell, kScale);
    }
  }
  // (col, row) on the ground; row -1 is the wall, -2 the sky above it.
  auto put = [&](const Image& piece, int col, int row, int dx = 0) {
    Paste(out, piece, col * kCell + dx, kGroundTop + row * kCell, kScale);
  };
  put(art.Picture("crate"), 0, 0);
  put(art.Picture("drum"), 0, 1);
  put(art.Picture("tree"), 9, 0);
  put(art.Picture("statue"), 9, 1);
  put(art.Picture("crate"), 5, 1, 0);
  // A bomb has just gone off: the blast runs along the row and up over the wall.
  const Image end = art.Picture("flame_end"), middle = art.Picture("flame_middle");
  put(end, 4, 0);
  put(middle, 5, 0);
  put(art.Picture("flame_centre"), 6, 0);
  put(middle, 7, 0);
  put(Turn(end, 2), 8, 0);
  put(Turn(middle, 1), 6, -1);
  put(Turn(end, 1), 6, -2);
  put(Turn(middle, 1), 6, 1);
  // The players: one lays the next bomb, the others run from the blast.
  put(Figure(art, 0, 10), 1, 0, 8);
  put(art.Picture("bomb_2"), 2, 0, 8);
  put(Figure(art, 1, 1), 2, 1, -16);
  put(Figure(art, 2, 7), 3, 1, 24);
  put(Figure(art, 3, 10), 8, 1, -8);
  auto c = [&](char key) { return art.Colour(key); };
  const LetterStyle style{{c('Y'), c('y'), c('y'), c('o'), c('o')}, c('W'), c('o'), c('K'), c('u')};
  const Image word = Lettering(art, "Tillo", style);
  constexpr int kWordScale = 12;
  Paste(out, word, (out.w - word.w * kWordScale) / 2, 28, kWordScale);
  return out;
}

// The main menu's four plates, zig-zagging so that each label has room on one side and the
// entry's icon sits on the other. The game writes the chosen label at (90, 20), (10, 87),
// (90, 154) and (10, 221) of this picture, white, about 110 x 26 pixels at most.
Image Buttons(const Art& art) {
  Image out(260, 270);
  const std::array<std::string, 4> icons = {"icon_bomb", "icon_editor", "icon_credits",
                                            "icon_exit"};
  constexpr int kPitch = 67, kWidth = 240, kHeight = 54;
  for (int i = 0; i < 4; ++i) {
    const bool iconLeft = i % 2 == 0;
    const int x = iconLeft ? 20 : 0, y = kPitch * i + 6;
    Plate(out, x, y, kWidth, kHeight, art.Colour('K'), art.Colour('G'), art.Colour('g'),
          art.Colour('k'));
    // Rivets in the corners, and a sunken socket for the icon.
    for (auto [rx, ry] : {std::pair{x + 5, y + 5},
                          {x + kWidth - 7, y + 5},
                          {x + 5, y + kHeight - 7},
                          {x + kWidth - 7, y + kHeight - 7}}) {
      out.At(rx, ry) = art.Colour('H');
      out.At(rx + 1, ry) = art.Colour('h');
      out.At(rx, ry + 1) = art.Colour('h');
      out.At(rx + 1, ry + 1) = art.Colour('K');
    }
    const int socket = iconLeft ? x + 12 : x + kWidth - 12 - 44;
    Plate(out, socket, y + 5, 44, 44, art.Colour('K'), art.Colour('k'), art.Colour('u'),
          art.Colour('U'));
    const Image icon = art.Picture(icons[size_t(i)]);
    Paste(out, icon, socket + 6, y + 11);
  }
  return out;
}

// The winner's screen: the cup, with a few twinkles. The winner's name goes to its right.
Image Win(const Art& art) {
  Image out(380, 480);
  const Image cup = art.Picture("trophy");
  constexpr int kScale = 8;
  Paste(out, cup, (out.w - cup.w * kScale) / 2, 40, kScale);
  const Image twinkle = art.Picture("twinkle");
  for (auto [x, y] : {std::pair{16, 40}, {330, 92}, {28, 300}, {322, 352}, {176, 8}}) {
    Paste(out, twinkle, x, y, 4);
  }
  return out;
}

void Save(const Image& image, const fs::path& file) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, image.w, image.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) Fail(std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError());
  for (int y = 0; y < image.h; ++y) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < image.w; ++x) {
      const Rgba c = image.At(x, y);
      row[4 * x + 0] = c.r;
      row[4 * x + 1] = c.g;
      row[4 * x + 2] = c.b;
      row[4 * x + 3] = c.a;
    }
  }
  const int result = IMG_SavePNG(surface, file.string().c_str());
  SDL_FreeSurface(surface);
  if (result != 0) Fail("cannot write " + file.string() + ": " + IMG_GetError());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <art folder> <output folder> [<icon theme folder>]\n", argv[0]);
    return 2;
  }
  try {
    const Art art(argv[1]);
    const fs::path out = argv[2];
    fs::create_directories(out);
    Save(Blocks(art), out / "Blocks.png");
    Save(Icon(art), out / "Icon.png");
    Save(Disks(art), out / "Disks.png");
    Save(Logo(art), out / "Logo.png");
    Save(Titel(art), out / "Titel.png");
    Save(Buttons(art), out / "Buttons.png");
    Save(Win(art), out / "Win.png");
    if (argc == 4) {
      for (int size : kDesktopIconSizes) {
        const fs::path folder =
            fs::path(argv[3]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(folder);
        Save(DesktopIcon(art, size), folder / "tillo.png");
      }
    }
    art.CheckAllUsed();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
