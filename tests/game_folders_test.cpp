// Where the game finds and keeps its files: beside a writable program, or in an installed
// tree with the user's XDG folders; and the user's levels before the shipped ones.
#include "platform/game_folders.h"

#include "test_support.h"

namespace tillo::test {
namespace {

TEST(GameFolders, FollowTheProgramFolderAndTheUsersVariables) {
  TempDir tree;
  std::string build = tree / "build/game/", prefix = tree / "usr/";
  std::filesystem::create_directories(build);
  std::filesystem::create_directories(prefix + "games");
  std::filesystem::create_directories(prefix + "share/games/tillo/Grafik");
  std::string shared = prefix + "share/games/tillo/";
  struct Case {
    const char* what;
    std::string program;
    bool writable;
    UserHome user;
    GameFolders want;
  } cases[] = {
      {"a build folder keeps everything beside the program",
       build,
       true,
       {"/home/a", "/x/config", "/x/data"},
       {build, "", build + "Levels/", build, build}},
      {"a build folder we may not write uses the user's folders",
       build,
       false,
       {"/home/a", "", ""},
       {build, "", build + "Levels/", "/home/a/.config/tillo/", "/home/a/.local/share/tillo/"}},
      {"an installed game reads its data from share/ and keeps the user's files in XDG",
       prefix + "games/",
       false,
       {"/home/a", "/x/config/", "/x/data"},
       {prefix + "games/", shared, shared + "Levels/", "/x/config/tillo/", "/x/data/tillo/"}},
      {"relative XDG variables are ignored",
       prefix + "games/",
       false,
       {"/home/a", "config", "data"},
       {prefix + "games/", shared, shared + "Levels/", "/home/a/.config/tillo/",
        "/home/a/.local/share/tillo/"}},
      {"an installed tree we may write keeps the user's files beside the program",
       prefix + "games/",
       true,
       {"/home/a", "", ""},
       {prefix + "games/", shared, shared + "Levels/", prefix + "games/", prefix + "games/"}},
  };
  for (const Case& c : cases) {
    GameFolders got = FindGameFolders(c.program, c.writable, c.user);
    EXPECT_EQ(got, c.want) << c.what << ": data " << got.data << ", levels " << got.levels
                           << ", settings " << got.settings << ", user " << got.user;
  }
}

class GameFilesTest : public ::testing::Test {
 protected:
  TempDir shipped, config, data;
  GameFiles files{
      {"/usr/games/", "", shipped.path(), config.path() + "tillo/", data.path() + "tillo/"}};
};

TEST_F(GameFilesTest, UserLevelsComeFirstThenTheShippedOnes) {
  shipped.Write("Level1.ptl", {1});
  shipped.Write("Level2.ptl", {2});
  data.Write("tillo/Levels/Level2.ptl", {20});  // shadows the shipped level 2
  data.Write("tillo/Levels/Level3.ptl", {30});
  std::string root = kGameRoot;
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level1.ptl", 10), std::vector<uint8_t>{1});
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level2.ptl", 10), std::vector<uint8_t>{20});
  EXPECT_EQ(files.ReadFileStart(root + "Levels/Level3.ptl", 10), std::vector<uint8_t>{30});
  EXPECT_TRUE(files.FileExists(root + "Levels/Level3.ptl"));
  EXPECT_FALSE(files.FileExists(root + "Levels/Level4.ptl"));
}

TEST_F(GameFilesTest, SavesGoToTheUsersFoldersMadeOnTheWay) {
  std::string root = kGameRoot;
  ASSERT_TRUE(files.ReplaceFile(root + "Levels/Level1.ptl", std::vector<uint8_t>{7}));
  ASSERT_TRUE(files.ReplaceFile(root + "pluven.dat", std::vector<uint8_t>{8}));
  EXPECT_EQ(data.Read("tillo/Levels/Level1.ptl"), std::vector<uint8_t>{7});
  EXPECT_EQ(config.Read("tillo/pluven.dat"), std::vector<uint8_t>{8});
  EXPECT_EQ(files.ReadFileStart(root + "pluven.dat", 10), std::vector<uint8_t>{8});
  EXPECT_TRUE(std::filesystem::is_empty(shipped.path())) << "nothing is written beside the data";
  // A path outside the game's root is the file it names.
  ASSERT_TRUE(files.ReplaceFile(shipped / "other", std::vector<uint8_t>{9}));
  EXPECT_EQ(shipped.Read("other"), std::vector<uint8_t>{9});
}

}  // namespace
}  // namespace tillo::test
