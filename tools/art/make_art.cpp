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

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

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

// Words set in the chunky letters of font.txt: each letter is filled with `bands` from top to
// bottom, lit along its upper edges, then outlined and given a drop shadow. Drawn at one pixel
// per font cell; the caller scales it.
Image Lettering(const Art& art, std::string_view text, const std::vector<Rgba>& bands,
                Rgba light, Rgba outline, Rgba shadow) {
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
        ink.At(x0 + x, row) = bands[size_t(row) * bands.size() / size_t(height)];
      }
    }
    x0 += int(glyph[0].size()) + 1;
  }
  Image lit = ink;
  for (int y = 0; y < ink.h; ++y) {
    for (int x = 0; x < ink.w; ++x) {
      if (ink.Solid(x, y) && !ink.Solid(x, y - 1)) lit.At(x, y) = light;
    }
  }
  return WithShadow(Outline(lit, outline), 1, shadow);
}

// Horizontal colour bands from top to bottom, each blended into the next through a band of
// ordered dither, in blocks of `unit` pixels so they match the scaled pieces drawn over them.
Image Bands(int w, int h, const std::vector<Rgba>& colours, int unit) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Image out(w, h);
  const int cellsHigh = (h + unit - 1) / unit;
  const int cellsWide = (w + unit - 1) / unit;
  const int bandHigh = cellsHigh / int(colours.size() - 1);
  for (int cy = 0; cy < cellsHigh; ++cy) {
    const int band = std::min(cy / std::max(1, bandHigh), int(colours.size()) - 2);
    const int within = cy - band * bandHigh;
    const int level = std::clamp(within * 16 / std::max(1, bandHigh), 0, 16);
    for (int cx = 0; cx < cellsWide; ++cx) {
      const bool next = kBayer[cy % 4][cx % 4] < level;
      FillRect(out, cx * unit, cy * unit, unit, unit, colours[size_t(band + (next ? 1 : 0))]);
    }
  }
  return out;
}

// A plate with rounded corners: outline, a lit upper-left rim and a shaded lower-right rim.
void Plate(Image& dst, int x, int y, int w, int h, Rgba outline, Rgba light, Rgba face,
           Rgba shade) {
  auto corner = [&](int px, int py) {  // the three pixels cut off each corner
    const int cx = px < 2 ? px : (px > w - 3 ? w - 1 - px : 9);
    const int cy = py < 2 ? py : (py > h - 3 ? h - 1 - py : 9);
    return cx + cy < 2;
  };
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      if (corner(px, py)) continue;
      const bool edge = px == 0 || py == 0 || px == w - 1 || py == h - 1 || corner(px - 1, py) ||
                        corner(px + 1, py) || corner(px, py - 1) || corner(px, py + 1);
      Rgba c = face;
      if (edge) {
        c = outline;
      } else if (px <= 2 || py <= 2) {
        c = (px == 1 || py == 1) ? light : (px + py < 2 * std::min(w, h) ? light : face);
        if (px == 2 || py == 2) c = face;
        if (px == 1 || py == 1) c = light;
      } else if (px >= w - 3 || py >= h - 3) {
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
    "bomb_1",       "bomb_2",      "bomb_3",     "bomb_4",      "bomb_5",     "bomb_6",
    "flame_end",    "flame_middle", "flame_centre", "floor_stone", "floor_sand", "crate",
    "frame_corner", "frame_edge",  "pipe_end",   "arrow_block", "granite",    "steel_block",
    "pillar",       "drum",        "tree",       "statue"};

Image Figure(const Art& art, int player, int frame) {
  Image image = art.Picture("figure_" + kFigureFrames[size_t(frame)], player);
  return frame >= 9 ? Mirror(image) : image;
}

Image Blocks(const Art& art) {
  Image sheet(16 * kTile, 5 * kTile);
  auto put = [&](int slot, const Image& piece) {
    if (piece.w != kTile || piece.h != kTile) Fail("pattern " + std::to_string(slot) + " is not 16 x 16");
    Paste(sheet, piece, (slot % 16) * kTile, (slot / 16) * kTile);
  };
  for (int player = 0; player < 4; ++player) {
    for (int frame = 0; frame < 12; ++frame) put(player * 12 + frame, Figure(art, player, frame));
  }
  for (size_t i = 0; i < kBlockPieces.size(); ++i) {
    put(48 + int(i), art.Picture(kBlockPieces[i]));
  }
  CheckJoins(art.Picture("flame_end"), art.Picture("flame_middle"), art.Picture("flame_centre"),
             art.Picture("frame_corner"), art.Picture("frame_edge"));
  return sheet;
}

Image Icon(const Art& art) { return art.Picture("icon_bomb"); }

Image Disks(const Art& art) {
  Image out(96, 32);
  Paste(out, art.Picture("icon_save"), 0, 0);
  Paste(out, art.Picture("icon_load"), 32, 0);
  Paste(out, art.Picture("icon_new"), 64, 0);
  return out;
}

Image Logo(const Art& art) {
  Image out(424, 480);
  const Image emblem = art.Picture("logo_emblem");
  Paste(out, emblem, (out.w - emblem.w * 4) / 2, 60, 4);
  const Image name =
      Lettering(art, "PLUVEN",
                {art.Colour('c'), art.Colour('c'), art.Colour('U'), art.Colour('U'),
                 art.Colour('U'), art.Colour('u')},
                art.Colour('C'), art.Colour('K'), art.Colour('h'));
  const int scale = 6;
  Paste(out, name, (out.w - name.w * scale) / 2, 300, scale);
  return out;
}

Image Titel(const Art& art) {
  Image out = Bands(640, 480,
                    {art.Colour('u'), art.Colour('U'), art.Colour('c'), art.Colour('C'),
                     art.Colour('Y')},
                    4);
  const Image word =
      Lettering(art, "Tillo",
                {art.Colour('Y'), art.Colour('y'), art.Colour('y'), art.Colour('o'),
                 art.Colour('o'), art.Colour('R')},
                art.Colour('W'), art.Colour('K'), art.Colour('u'));
  const int scale = 12;
  Paste(out, word, (out.w - word.w * scale) / 2, 24, scale);
  return out;
}

Image Buttons(const Art& art) {
  Image out(260, 270);
  const std::array<std::string, 4> icons = {"icon_play", "icon_editor", "icon_credits",
                                            "icon_exit"};
  for (int i = 0; i < 4; ++i) {
    const bool even = i % 2 == 0;
    const int x = even ? 20 : 0, y = 67 * i + 6, w = 240, h = 54;
    Plate(out, x, y, w, h, art.Colour('K'), art.Colour('G'), art.Colour('g'), art.Colour('k'));
    const Image icon = art.Picture(icons[size_t(i)]);
    Paste(out, icon, even ? x + 24 : x + w - 24 - icon.w, y + (h - icon.h) / 2);
  }
  return out;
}

Image Win(const Art& art) {
  Image out(380, 480);
  const Image cup = art.Picture("trophy");
  const int scale = 8;
  Paste(out, cup, (out.w - cup.w * scale) / 2, (out.h - cup.h * scale) / 2, scale);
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <art folder> <output folder>\n", argv[0]);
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
    art.CheckAllUsed();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
