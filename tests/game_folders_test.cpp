// Where the game finds and keeps its files: beside a game folder that is not installed, else
// in the user's XDG folders or nowhere; and the user's levels before the shipped ones.
#include "platform/game_folders.h"

#include "test_support.h"

namespace tillo::test {
namespace {

// The table runs in a tree of its own under `scratch`, as the user this process runs as; rows
// about permissions need a user whom permissions bind.
void CheckFoldersForHomesAndPermissions(const std::string& scratch, bool root) {
  namespace fs = std::filesystem;
  // Paths are joined by plain concatenation, so the tree lies inside `scratch` only if that path
  // ends in a separator.
  const std::string t = scratch;
  const std::string build = t + "build/game/", stick = t + "stick/game/",
                    installed = t + "usr/games/";
  const std::string shared = t + "usr/share/games/tillo/";
  const std::string home = t + "home", noWrite = t + "nowrite", aFile = t + "afile";
  // With .config a file, no settings folder can be made below it, while .local/share is still
  // open. The "file in the way" row keeps its user folder.
  const std::string blocked = t + "blocked";  // .config is a file
  // create_directories also makes the parents, so `shared` exists because its Grafik folder is
  // made.
  for (const std::string& folder : {build, stick, installed, shared + "Grafik", home, noWrite,
                                    blocked, t + "xdg/config", t + "xdg/data"})
    fs::create_directories(folder);
  // A plain file used as HOME by the row "a home that is a file is no home".
  std::ofstream(aFile) << "x";
  std::ofstream(blocked + "/.config") << "x";
  // Without owner write, only a user whom permissions bind is kept out. Rows that depend on this
  // are marked permissionsBind and skipped for root.
  fs::permissions(stick, fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(noWrite, fs::perms::owner_write, fs::perm_options::remove);
  // The tree of an installed game is not its user's to write, yet root may.
  fs::permissions(installed, fs::perms::owner_write, fs::perm_options::remove);

  // The default places below HOME, expected when the XDG variables are empty or relative.
  const std::string config = home + "/.config/tillo/", data = home + "/.local/share/tillo/";
  // The same reason opens both halves of the expected warning, once for settings and once for
  // rounds and levels.
  const std::string noHome = "no home folder (HOME unset) and no ";
  struct Case {
    const char* what;
    std::string program;
    UserHome user;
    // An empty expected folder means nothing can be kept there, and an empty warning means nothing
    // is reported.
    std::string settings, userFiles, warning;
    bool permissionsBind = false;  // only a user whom permissions bind sees this
  } cases[] = {
      {"a build folder keeps everything beside the program",
       build,
       {home, t + "xdg/config", t + "xdg/data"},
       build,
       build,
       ""},
      {"a game folder we may not write uses the user's folders",
       stick,
       {home, "", ""},
       config,
       data,
       "",
       true},
      {"an installed game keeps the user's files in the user's folders, whoever runs it",
       installed,
       {home, "", ""},
       config,
       data,
       ""},
      {"absolute XDG variables choose the folders",
       installed,
       {home, t + "xdg/config/", t + "xdg/data"},
       t + "xdg/config/tillo/",
       t + "xdg/data/tillo/",
       ""},
      {"relative XDG variables are ignored", installed, {home, "config", "data"}, config, data, ""},
      {"no home and no XDG variable: nothing is kept",
       installed,
       {"", "", ""},
       "",
       "",
       "tillo: settings cannot be kept: " + noHome +
           "XDG_CONFIG_HOME; rounds and levels cannot be kept: " + noHome + "XDG_DATA_HOME"},
      {"a relative home is no home",
       installed,
       {"home", "", ""},
       "",
       "",
       "tillo: settings cannot be kept: no home folder (HOME relative) and no XDG_CONFIG_HOME; "
       "rounds and levels cannot be kept: no home folder (HOME relative) and no "
       "XDG_DATA_HOME"},
      {"a home that is a file is no home",
       installed,
       {aFile, "", t + "xdg/data"},
       "",
       t + "xdg/data/tillo/",
       "tillo: settings cannot be kept: no home folder (HOME not a folder) and no "
       "XDG_CONFIG_HOME"},
      {"a file in the way of the settings",
       installed,
       {blocked, "", ""},
       "",
       blocked + "/.local/share/tillo/",
       "tillo: settings cannot be kept: " + blocked + "/.config/tillo/: a file is in the way"},
      {"a home we may not write",
       installed,
       {noWrite, "", ""},
       "",
       "",
       "tillo: settings cannot be kept: " + noWrite +
           "/.config/tillo/: no permission to write; rounds and levels cannot be kept: " + noWrite +
           "/.local/share/tillo/: no permission to write",
       true},
  };
  for (const Case& c : cases) {
    // Root writes through removed write bits, so these rows would not find the folders unwritable.
    if (root && c.permissionsBind) continue;
    // A fresh warning for each row, so an expected empty warning proves this row reported nothing.
    std::string warning;
    GameFolders got = FindGameFolders(c.program, c.user, warning);
    std::string as = root ? " (as root)" : " (unprivileged)";
    EXPECT_EQ(got.settings, c.settings) << c.what << as;
    EXPECT_EQ(got.user, c.userFiles) << c.what << as;
    EXPECT_EQ(warning, c.warning) << c.what << as;
    // Only the installed program's location yields the shared data folder. The build and stick
    // rows expect none.
    EXPECT_EQ(got.data, c.program == installed ? shared : "") << c.what << as;
  }
  // Even rows that resolve to folders below `home` must leave them uncreated.
  EXPECT_FALSE(fs::exists(home + "/.config")) << "nothing is made before a save";
}

TEST(GameFolders, FollowTheInstallTheHomeAndItsPermissionsForRootAndOthers) {
  TempDir tree;
  // Running as root changes which rows apply, so the table runs under whichever user this is.
  const bool root = getuid() == 0;
  CheckFoldersForHomesAndPermissions(tree.path(), root);
  if (root) {
    TempDir scratch;
    // As root, a second pass in RunInChild with its own tree passes `false`, so the permission
    // rows are checked too.
    RunInChild([&] { CheckFoldersForHomesAndPermissions(scratch.path(), false); }, scratch.path());
  }
}

class GameFilesTest : public ::testing::Test {
 protected:
  // Declared before `files`, so these folders exist when `files` is built from their paths.
  TempDir shipped, config, data;
  GameFiles files{
      {"/usr/games/", "", shipped.path(), config.path() + "tillo/", data.path() + "tillo/"}};
};

TEST_F(GameFilesTest, UserLevelsComeFirstThenTheShippedOnes) {
  // Shipped levels sit at the top of the shipped folder, while the user's levels sit under
  // tillo/Levels. Both are reached as root + "Levels/…".
  shipped.Write("Level1.ptl", {1});
  shipped.Write("Level2.ptl", {2});
  data.Write("tillo/Levels/Level2.ptl", {20});  // shadows the shipped level 2
  data.Write("tillo/Levels/Level3.ptl", {30});
  std::string root = kGameRoot;
  // The cap of 10 bytes exceeds each one-byte file, so the whole content comes back.
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level1.ptl", 10), std::vector<uint8_t>{1});
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level2.ptl", 10), std::vector<uint8_t>{20});
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level3.ptl", 10), std::vector<uint8_t>{30});
  EXPECT_TRUE(files.FileExists(root + "Levels/Level3.ptl"));
  EXPECT_FALSE(files.FileExists(root + "Levels/Level4.ptl"));
}

TEST_F(GameFilesTest, SavesGoToTheUsersFoldersMadeOnTheWay) {
  std::string root = kGameRoot;
  // The Levels folder does not exist yet, so this save must create it on the way.
  ASSERT_TRUE(files.ReplaceFile(root + "Levels/Level1.ptl", std::vector<uint8_t>{7}));
  ASSERT_TRUE(files.ReplaceFile(root + "pluven.dat", std::vector<uint8_t>{8}));
  EXPECT_EQ(data.Read("tillo/Levels/Level1.ptl"), std::vector<uint8_t>{7});
  // Levels go to the user folder and pluven.dat to the settings folder.
  EXPECT_EQ(config.Read("tillo/pluven.dat"), std::vector<uint8_t>{8});
  // Reads back from the settings folder, not the shipped one.
  EXPECT_EQ(files.ReadFileStart(root + "pluven.dat", 10), std::vector<uint8_t>{8});
  EXPECT_TRUE(std::filesystem::is_empty(shipped.path())) << "nothing is written beside the data";
  // A path outside the game's root is the file it names.
  ASSERT_TRUE(files.ReplaceFile(shipped / "other", std::vector<uint8_t>{9}));
  EXPECT_EQ(shipped.Read("other"), std::vector<uint8_t>{9});
}

TEST(GameFiles, WithNowhereToKeepThemSavesFailAndTheShippedLevelsStillRead) {
  TempDir shipped;
  shipped.Write("Level1.ptl", {1});
  // Empty settings and user folders stand for "nowhere to keep".
  GameFiles files{{"/usr/games/", "", shipped.path(), "", ""}};
  std::string root = kGameRoot;
  for (const char* name : {"pluven.dat", "tillo.ini", "Levels/Level1.ptl", "Replays/a.tlj"}) {
    // Every kind of user file, settings and levels alike, has no write path, so each save must
    // fail.
    ASSERT_EQ(WritePath(files.folders(), root + name), "") << name;
    EXPECT_FALSE(files.ReplaceFile(root + name, std::vector<uint8_t>{9})) << name;
  }
  // pluven.dat exists only as a user file, so with no settings folder nothing is read.
  EXPECT_FALSE(files.ReadFileStart(root + "pluven.dat", 10));
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level1.ptl", 10), std::vector<uint8_t>{1});
}

}  // namespace
}  // namespace tillo::test
