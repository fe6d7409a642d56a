// Where the game's files live on this machine. A game folder that is not installed and may be
// written (the build's game/, a copy on a stick) keeps everything beside the program; an
// installed game reads its data from ../share/games/tillo and keeps the user's files in the
// user's XDG folders whoever runs it, root too. With no usable home, or a user's folder that
// cannot be written, those files are not kept at all, and the game still plays.
// The game names its files under one neutral root, kGameRoot, and GameFiles finds them, so a
// journal never tells where a user keeps them.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tillo {

// The program folder as the game, and every journal it records, knows it.
inline constexpr char kGameRoot[] = "/tillo/";

// Real folders, each ending in '/'.
struct GameFolders {
  std::string program;   // the program's own folder
  std::string data;      // pictures, sounds, Credits.txt; "" is the current folder
  std::string levels;    // the shipped levels
  std::string settings;  // pluven.dat, tillo.ini; "" where they cannot be kept
  std::string user;      // Replays/ and the editor's levels (Levels/); "" likewise
  bool operator==(const GameFolders&) const = default;
};

// The user's own folders: the XDG variables when they hold an absolute path, else their
// defaults under `home` when that is an absolute path to a folder.
struct UserHome {
  std::string home, configHome, dataHome;  // $HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME
};

// The folders for a program in `programFolder` run by the user of this process with `user`'s
// variables, as the file system stands. `warning` gets the line that tells which of the user's
// files cannot be kept and why, or "".
GameFolders FindGameFolders(const std::string& programFolder, const UserHome& user,
                            std::string& warning);
// The folders of the running program, from its folder and the environment; the warning goes
// to stderr.
GameFolders FindGameFolders(const std::string& programFolder);

// The real path of a file the game names under kGameRoot: a level of the user's before the
// shipped one of the same number, settings in the settings folder, the rest in the user's; ""
// where such a file cannot be kept. Other paths stay as they are.
std::string ReadPath(const GameFolders& f, const std::string& path);
std::string WritePath(const GameFolders& f, const std::string& path);

// The game's files on disk, found as above; a save makes the folders it needs.
class GameFiles : public Files {
 public:
  explicit GameFiles(GameFolders folders) : folders_(std::move(folders)) {}
  const GameFolders& folders() const { return folders_; }
  std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path,
                                                    size_t maxBytes) override;
  bool FileExists(const std::string& path) override;
  bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) override;

 private:
  GameFolders folders_;
};

}  // namespace tillo
