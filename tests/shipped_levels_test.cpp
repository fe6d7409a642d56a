// Checks the levels the build ships, read from the game folder's Levels/ exactly as the game
// loads them: whole files, numbered without a gap, fair to every start corner, mirror symmetric,
// all different. The checks are first shown to catch bad fields built here by hand, and the map
// compiler to lay cells out as the game reads them and to refuse broken maps.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 40;
constexpr int kRows = 28;
constexpr int kCells = kColumns * kRows;
constexpr uint8_t kFloor1 = 0x80;
constexpr int kBreakable = 1;
constexpr int kLastPicturedCode = 21;  // 22..127 are solid but drawn as nothing
// The fuse burns 29 ticks of 40 ms and a step takes 120 ms: nine steps, and we keep one spare.
constexpr int kStepsBeforeBlast = 8;

struct Cell {
  int c = 0;
  int r = 0;
};

std::string Name(Cell p) {
  return "(" + std::to_string(p.c) + "," + std::to_string(p.r) + ")";
}

constexpr std::array<Cell, 4> kStartCells{{{1, 1}, {38, 1}, {1, 26}, {38, 26}}};

// One level as the game holds it: column-major bytes, bit 7 the floor, bits 0..6 the block.
struct Field {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kCells, 0);
  int Code(Cell p) const { return bytes[p.c * kRows + p.r] & 0x7f; }
  bool Free(Cell p) const { return Code(p) == 0; }
  void Put(Cell p, int code) { bytes[p.c * kRows + p.r] = static_cast<uint8_t>(code); }
};

bool Inside(Cell p) {
  return p.c >= 0 && p.c < kColumns && p.r >= 0 && p.r < kRows;
}
bool OnBorder(Cell p) {
  return p.c == 0 || p.r == 0 || p.c == kColumns - 1 || p.r == kRows - 1;
}

// Frame corners and edges face different ways on each side, so mirrored cells are compared by
// what they do to play, not by their picture.
enum class Kind { kFree, kBreakable, kSolid };
Kind KindAt(const Field& f, Cell p) {
  int code = f.Code(p);
  return code == 0 ? Kind::kFree : code == kBreakable ? Kind::kBreakable : Kind::kSolid;
}

constexpr std::array<Cell, 4> kSteps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

// Cells the flames of a bomb on `bomb` reach: its own, and each straight run up to (not into)
// the first solid block. Flames have no length limit.
std::vector<bool> FlameCells(const Field& f, Cell bomb) {
  std::vector<bool> fire(kCells, false);
  fire[bomb.c * kRows + bomb.r] = true;
  for (Cell d : kSteps) {
    for (Cell p{bomb.c + d.c, bomb.r + d.r}; Inside(p) && f.Free(p); p = {p.c + d.c, p.r + d.r}) {
      fire[p.c * kRows + p.r] = true;
    }
  }
  return fire;
}

// Fewest steps over free cells from `start` to a cell out of reach of a bomb dropped on `start`,
// or nothing when no such cell lies within kStepsBeforeBlast. Other figures never block.
std::optional<int> StepsToShelter(const Field& f, Cell start) {
  const std::vector<bool> fire = FlameCells(f, start);
  std::vector<int> dist(kCells, -1);
  std::deque<Cell> queue{start};
  dist[start.c * kRows + start.r] = 0;
  while (!queue.empty()) {
    Cell p = queue.front();
    queue.pop_front();
    int d = dist[p.c * kRows + p.r];
    if (!fire[p.c * kRows + p.r]) return d;
    if (d == kStepsBeforeBlast) continue;
    for (Cell s : kSteps) {
      Cell n{p.c + s.c, p.r + s.r};
      if (Inside(n) && f.Free(n) && dist[n.c * kRows + n.r] < 0) {
        dist[n.c * kRows + n.r] = d + 1;
        queue.push_back(n);
      }
    }
  }
  return std::nullopt;
}

// Everything unfair about a field's start corners; empty when all four players can start.
std::vector<std::string> FairnessProblems(const Field& f) {
  std::vector<std::string> problems;
  for (Cell s : kStartCells) {
    if (!f.Free(s)) {
      problems.push_back("start cell " + Name(s) + " is not free");
    } else if (!StepsToShelter(f, s)) {
      problems.push_back("start cell " + Name(s) + " has no shelter from its own bomb within " +
                         std::to_string(kStepsBeforeBlast) + " steps");
    }
  }
  return problems;
}

// Pairs of start cells in each other's line of fire: a bomb dropped at the start would kill the
// neighbour before the round has begun for them.
std::vector<std::string> OpenLinesBetweenStarts(const Field& f) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < kStartCells.size(); ++i) {
    const std::vector<bool> fire = FlameCells(f, kStartCells[i]);
    for (size_t j = i + 1; j < kStartCells.size(); ++j) {
      Cell t = kStartCells[j];
      if (fire[t.c * kRows + t.r]) lines.push_back(Name(kStartCells[i]) + "-" + Name(t));
    }
  }
  return lines;
}

// The first cell whose mirror image (left-right or top-bottom) plays differently, if any.
std::optional<std::string> SymmetryProblem(const Field& f) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      for (Cell m : {Cell{kColumns - 1 - c, r}, Cell{c, kRows - 1 - r}}) {
        if (KindAt(f, {c, r}) != KindAt(f, m)) return Name({c, r}) + " differs from " + Name(m);
      }
    }
  }
  return std::nullopt;
}

// The field the editor starts from: a closed frame around free floor.
Field EmptyTemplate() {
  Field f;
  for (int c = 1; c < kColumns - 1; ++c) {
    f.Put({c, 0}, 6);
    f.Put({c, kRows - 1}, 6);
  }
  for (int r = 1; r < kRows - 1; ++r) {
    f.Put({0, r}, 7);
    f.Put({kColumns - 1, r}, 7);
  }
  f.Put({0, 0}, 2);
  f.Put({kColumns - 1, 0}, 3);
  f.Put({kColumns - 1, kRows - 1}, 4);
  f.Put({0, kRows - 1}, 5);
  return f;
}

// A field of solid rock with only `open` cells free.
Field Carved(const std::vector<Cell>& open) {
  Field f;
  for (int i = 0; i < kCells; ++i) f.bytes[i] = 16;
  for (Cell p : open) f.Put(p, 0);
  return f;
}

std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Shipped {
  std::string name;
  Field field;
};

// Level1.ptl .. Level<count>.ptl from the game folder; a missing or short file fails the test
// that asked for it.
std::vector<Shipped> ShippedLevels() {
  std::vector<Shipped> levels;
  for (int n = 1; n <= TILLO_LEVEL_COUNT; ++n) {
    std::string name = "Level" + std::to_string(n) + ".ptl";
    auto bytes = ReadFile(fs::path(TILLO_LEVEL_DIR) / name);
    EXPECT_TRUE(bytes && bytes->size() == kCells)
        << name << " is missing or not " << kCells << " bytes";
    if (!bytes || bytes->size() != kCells) continue;
    levels.push_back({name, Field{*bytes}});
  }
  return levels;
}

// ---- the checks themselves, on fields built here ----

TEST(LevelChecks, FairnessFlagsBlockedAndWalledInStartsButPassesOpenGround) {
  Field blocked = EmptyTemplate();
  blocked.Put({38, 1}, kBreakable);

  Field walledIn = EmptyTemplate();  // three free cells, all in the bomb's lines
  for (Cell p : {Cell{3, 1}, Cell{2, 2}, Cell{1, 3}}) walledIn.Put(p, kBreakable);

  struct Case {
    const char* what;
    Field field;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases{
      {"open ground: one diagonal step is safe", EmptyTemplate(), {}},
      {"crate on a start cell", blocked, {"start cell (38,1) is not free"}},
      {"crates around a start",
       walledIn,
       {"start cell (1,1) has no shelter from its own bomb within 8 steps"}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FairnessProblems(k.field), k.problems) << k.what;
  }
}

TEST(LevelChecks, StartCellsInOpenLinesAreFoundAndACrateClosesALine) {
  Field closed = EmptyTemplate();
  for (Cell p : {Cell{19, 1}, Cell{20, 26}, Cell{1, 13}}) closed.Put(p, kBreakable);
  EXPECT_EQ(OpenLinesBetweenStarts(EmptyTemplate()),
            (std::vector<std::string>{"(1,1)-(38,1)", "(1,1)-(1,26)", "(38,1)-(38,26)",
                                      "(1,26)-(38,26)"}));
  EXPECT_EQ(OpenLinesBetweenStarts(closed), std::vector<std::string>{"(38,1)-(38,26)"});
}

TEST(LevelChecks, ShelterAtTheEndOfACorridorCountsOnlyWithinEightSteps) {
  // A corridor runs right from (1,1) along row 1 and turns down at `turn`: the first cell round
  // the corner is the only one the flames miss.
  struct Case {
    int turn;
    std::optional<int> steps;
  };
  for (Case k : {Case{2, 2}, Case{8, 8}, Case{9, std::nullopt}, Case{20, std::nullopt}}) {
    std::vector<Cell> open{{k.turn, 2}};
    for (int c = 1; c <= k.turn; ++c) open.push_back({c, 1});
    EXPECT_EQ(StepsToShelter(Carved(open), {1, 1}), k.steps) << "turn at column " << k.turn;
  }
}

TEST(LevelChecks, SymmetryAcceptsTurnedFramePiecesButNotAMovedBlock) {
  EXPECT_EQ(SymmetryProblem(EmptyTemplate()), std::nullopt);

  Field lopsided = EmptyTemplate();
  lopsided.Put({5, 5}, kBreakable);
  lopsided.Put({34, 5}, kBreakable);
  lopsided.Put({5, 22}, 16);  // solid where the top half has a crate
  lopsided.Put({34, 22}, 16);
  EXPECT_EQ(SymmetryProblem(lopsided), "(5,5) differs from (5,22)");
}

// ---- the shipped files ----

TEST(ShippedLevels, AreNumberedFromOneWithoutGapAndNothingElse) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(TILLO_LEVEL_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("Level")) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected;
  for (int n = 1; n <= TILLO_LEVEL_COUNT; ++n)
    expected.push_back("Level" + std::to_string(n) + ".ptl");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_GE(TILLO_LEVEL_COUNT, 10);
}

TEST(ShippedLevels, AreWholeFieldsOfPicturedBlocksInsideAClosedFrame) {
  auto menu = ReadFile(fs::path(TILLO_LEVEL_DIR) / "Menue.ptl");
  ASSERT_TRUE(menu) << "Menue.ptl is missing";
  std::vector<Shipped> all = ShippedLevels();
  all.push_back({"Menue.ptl", Field{*menu}});
  for (const Shipped& level : all) {
    ASSERT_EQ(level.field.bytes.size(), size_t{kCells}) << level.name;
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        int code = level.field.Code({c, r});
        EXPECT_LE(code, kLastPicturedCode) << level.name << " " << Name({c, r}) << " is invisible";
        // A gap or crate in the border would let a figure or a flame leave the field.
        bool unbreakable = code != 0 && code != kBreakable;
        EXPECT_TRUE(!OnBorder({c, r}) || unbreakable) << level.name << " border " << Name({c, r});
      }
    }
  }
}

TEST(ShippedLevels, LetEveryStartCellEscapeItsOwnBomb) {
  for (const Shipped& level : ShippedLevels()) {
    EXPECT_EQ(FairnessProblems(level.field), std::vector<std::string>{}) << level.name;
  }
}

TEST(ShippedLevels, KeepEveryStartCellOutOfTheOthersFirstBombs) {
  for (const Shipped& level : ShippedLevels()) {
    EXPECT_EQ(OpenLinesBetweenStarts(level.field), std::vector<std::string>{}) << level.name;
  }
}

TEST(ShippedLevels, AreMirrorSymmetricInBothAxes) {
  for (const Shipped& level : ShippedLevels()) {
    EXPECT_EQ(SymmetryProblem(level.field), std::nullopt) << level.name;
  }
}

TEST(ShippedLevels, AllHaveDifferentLayouts) {
  std::map<std::vector<uint8_t>, std::string> seen;  // block codes without the floor bit
  for (const Shipped& level : ShippedLevels()) {
    std::vector<uint8_t> blocks = level.field.bytes;
    for (uint8_t& b : blocks) b &= 0x7f;
    auto [it, added] = seen.emplace(blocks, level.name);
    EXPECT_TRUE(added) << level.name << " has the same blocks as " << it->second;
  }
}

// ---- the map compiler ----

struct ToolRun {
  int status;
  std::string output;
};

ToolRun MakeLevel(const fs::path& map, const fs::path& out) {
  std::string cmd =
      std::string("'") + TILLO_MAKE_LEVEL + "' '" + map.string() + "' '" + out.string() + "' 2>&1";
  ToolRun run{-1, {}};
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return run;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe)) run.output += buf;
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class MakeLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("tillo_make_level_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The empty template as map text, one string per map row.
  static std::vector<std::string> TemplateRows() {
    std::vector<std::string> rows(kRows, "V" + std::string(kColumns - 2, '.') + "V");
    rows.front() = "R" + std::string(kColumns - 2, 'H') + "T";
    rows.back() = "L" + std::string(kColumns - 2, 'H') + "J";
    return rows;
  }

  fs::path Write(const std::string& name, const std::vector<std::string>& rows) {
    fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out << "; a comment line and a blank line come before the map\n\n";
    for (const std::string& row : rows) out << row << '\n';
    return path;
  }

  fs::path dir_;
};

TEST_F(MakeLevelTest, WritesCellsColumnByColumnWithTheFloorInBitSeven) {
  std::vector<std::string> rows = TemplateRows();
  rows[1][3] = 'X';    // breakable on floor 0
  rows[2][5] = 'x';    // breakable on floor 1
  rows[3][2] = ',';    // free floor 1
  rows[20][30] = 'p';  // last decorative block on floor 1
  rows[4][6] = 'W';    // first turnable block at 270 degrees
  const fs::path out = dir_ / "out.ptl";
  ToolRun run = MakeLevel(Write("good.txt", rows), out);
  ASSERT_EQ(run.status, 0) << run.output;

  Field expected = EmptyTemplate();
  expected.Put({3, 1}, 1);
  expected.Put({5, 2}, kFloor1 | 1);
  expected.Put({2, 3}, kFloor1);
  expected.Put({30, 20}, kFloor1 | 21);
  expected.Put({6, 4}, 11);
  EXPECT_EQ(ReadFile(out), expected.bytes);
}

TEST_F(MakeLevelTest, RefusesBrokenMapsNamingFileAndLine) {
  // The written file has a comment and a blank line first, so map row i is on line i + 3.
  struct Case {
    const char* what;
    void (*spoil)(std::vector<std::string>&);
    std::string message;  // after "<file>:"
  };
  const std::vector<Case> cases{
      {"short row", [](auto& rows) { rows[2].pop_back(); },
       "5: row has 39 characters, a map row needs 40"},
      {"unknown character", [](auto& rows) { rows[4][9] = '?'; }, "7:10: unknown character '?'"},
      {"tab", [](auto& rows) { rows[4][0] = '\t'; }, "7:1: unknown character 0x09"},
      {"missing row", [](auto& rows) { rows.pop_back(); }, " map has 27 rows, it needs 28"},
      {"extra row", [](auto& rows) { rows.push_back(rows[1]); }, "31: map row 29 is one too many"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> rows = TemplateRows();
    k.spoil(rows);
    const fs::path map = Write("bad.txt", rows);
    const fs::path out = dir_ / "bad.ptl";
    ToolRun run = MakeLevel(map, out);
    EXPECT_EQ(run.status, 1) << k.what;
    EXPECT_NE(run.output.find(map.string() + ":" + k.message), std::string::npos)
        << k.what << ": " << run.output;
    EXPECT_FALSE(fs::exists(out)) << k.what;
  }
}

}  // namespace
