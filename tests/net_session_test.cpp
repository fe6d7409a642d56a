// Whole sessions in one process: a hosting and a joining machine, each on its own headless
// platform and virtual clock, talking ENet over loopback.
#include "net/net_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "journal/state_snapshot.h"
#include "play/input.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

constexpr int kLeftJ = 74, kRightCtrl = 163;  // player 1's default left and bomb keys

// One machine as the program wires it: network session, recorder, game.
struct Machine {
  explicit Machine(const std::string& folder) {
    devices.programFolder = folder;
    recorder.Attach(game, game);
    recorder.Create();
    net.LoadRow();
  }
  // Advances the virtual clock by `ms`, delivering the due ticks to the session.
  void Advance(uint64_t ms) { devices.Advance(net, ms); }

  HeadlessPlatform devices;
  Platform real = devices.platform();
  NetKeyboard keys{devices};
  NetOverlay overlay{devices, devices};
  Platform hosted{overlay, devices, devices, devices,      keys,
                  devices, devices, devices, devices.files};
  Recorder recorder{hosted};
  Platform recorded = recorder.platform();
  Game game{recorded};
  NetSession net{real, overlay, keys, recorder, game, recorder};
};

// A hosting and a joining machine, each in a folder of its own, the host's with two levels.
struct Session {
  Session() {
    // Flames run to the next block: a wall down the middle keeps each half's to itself.
    std::vector<uint8_t> empty(kCells, 0), walled = empty;
    for (int r = 0; r < kRows; ++r) walled[20 * kRows + r] = 2;
    dir.Write("Levels/Menue.ptl", empty);
    dir.Write("Levels/Level1.ptl", walled);
  }
  // Both clocks on by `ms`, with a moment of real time for the packets on their way.
  void Both(uint64_t ms) {
    host.Advance(ms);
    joiner.Advance(ms);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  void StartHost(int localSets) {
    host.net.Preset(kNetHost, "0");
    host.net.Network()->LocalSets = localSets;
    host.net.OnButtonClick(1);
    ASSERT_NE(host.net.host(), nullptr) << host.net.Network();
  }
  void Join(const std::string& address) {
    joiner.net.Preset(kNetJoin, address);
    joiner.net.OnButtonClick(1);
  }
  std::string HostAddress() { return "127.0.0.1:" + std::to_string(host.net.host()->Port()); }
  // The host walks through its menus to a round of two with Enter and player 1's left key.
  void HostKeys() {
    std::set<int>& down = host.devices.keysDown;
    down.clear();
    uint8_t screen = host.game.GameScreen;
    if (screen == scrRoundSetup && host.game.LastPlayer > 1) {
      down.insert(kLeftJ);
    } else if (screen >= scrLogo && screen <= scrRoundSetup && host.devices.nowMs / 240 % 2) {
      down.insert(VK_RETURN);
    }
  }
  const Game& Replayed() { return joiner.net.replay()->game(); }

  TempDir dir, joinerDir;
  Machine host{dir.path()}, joiner{joinerDir.path()};
};

class NetSessionTest : public ::testing::Test, protected Session {};

// The joined machine walks its figure (place 2) left, lays a bomb and waits on it; the host's
// figure stands still and wins.
TEST_F(NetSessionTest, AJoinedMachinePlaysARoundAndSeesTheHostsGame) {
  StartHost(1);
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) Both(10);
  ASSERT_NE(joiner.net.replay(), nullptr) << "no welcome";
  EXPECT_EQ(host.net.host()->Holders()[1].rfind("127.0.0.1:", 0), 0u);

  uint64_t roundStart = 0;
  for (int i = 0; i < 3000 && host.game.GameScreen != scrWinner; ++i) {
    HostKeys();
    std::set<int>& down = joiner.devices.keysDown;
    down.clear();
    if (Replayed().GameScreen == scrPlay) {
      if (!roundStart) roundStart = joiner.devices.nowMs;
      uint64_t in = joiner.devices.nowMs - roundStart;
      if (in < 600) down.insert(kLeftJ);
      if (in >= 800 && in < 1000) down.insert(kRightCtrl);
    }
    Both(10);
  }
  ASSERT_EQ(host.game.GameScreen, scrWinner);
  EXPECT_EQ(host.game.Winner, 1);
  EXPECT_LT(host.game.Players[1].X, kStartCells[1].c) << "the joined player's figure moved";
  EXPECT_EQ(host.game.Players[0].X, kStartCells[0].c);

  // The host stops; the joined machine takes in the rest and shows the same game.
  host.Advance(40);
  host.net.host()->Send(host.devices.nowMs);  // the ticks since the last frame's packet
  for (int i = 0; i < 20; ++i) {
    joiner.Advance(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(joiner.net.replay(), nullptr) << joiner.net.Network()->Message;
  EXPECT_EQ(Replayed().GameScreen, scrWinner);
  EXPECT_EQ(Replayed().Winner, 1);
  EXPECT_EQ(StateHash(Replayed()), StateHash(host.game));
  EXPECT_GE(joiner.net.HashChecks(), 2u);
  EXPECT_EQ(joiner.net.HashChecks(), host.net.host()->HashesSent());
  EXPECT_EQ(host.net.host()->Dropped(), 0u);
  EXPECT_FALSE(joiner.devices.files.FileExists(joinerDir / "Levels/Level1.ptl"))
      << "a joined machine writes no level";
}

TEST_F(NetSessionTest, AMachineJoiningDuringARoundPlaysFromTheNextOne) {
  StartHost(1);
  auto toRound = [&] {
    for (int i = 0; i < 1000 && host.game.GameScreen != scrPlay; ++i) {
      HostKeys();
      Both(10);
    }
    ASSERT_EQ(host.game.GameScreen, scrPlay);
    host.devices.keysDown.clear();
  };
  toRound();
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) Both(10);
  ASSERT_NE(joiner.net.replay(), nullptr);
  joiner.devices.keysDown = {kLeftJ};
  for (int i = 0; i < 60; ++i) Both(10);
  EXPECT_EQ(host.game.Players[1].X, kStartCells[1].c) << "it watches this round";

  joiner.devices.keysDown.clear();
  host.net.OnKeyDown(VK_ESCAPE);
  Both(10);
  toRound();
  joiner.devices.keysDown = {kLeftJ};
  for (int i = 0; i < 60; ++i) Both(10);
  EXPECT_LT(host.game.Players[1].X, kStartCells[1].c) << "and plays the next";
  EXPECT_EQ(joiner.net.ended(), NetWhy::None);
}

// A state changed behind the journal's back: the replay's check after the next input sample
// finds it, the random generator's state too.
TEST(NetSessionDiffers, AStateThatDiffersFromTheHostsEndsTheJoinedSession) {
  struct Case {
    const char* name;
    std::function<void(Game&)> tamper;
    NetWhy want;
  } cases[] = {
      {"a figure", [](Game& g) { g.Players[3].X = 7; }, NetWhy::Broken},
      {"the random generator", [](Game& g) { g.Random.Next(); }, NetWhy::Broken},
  };
  for (const Case& c : cases) {
    Session f;
    f.StartHost(1);
    f.Join(f.HostAddress());
    for (int i = 0; i < 500 && !f.joiner.net.replay(); ++i) f.Both(10);
    ASSERT_NE(f.joiner.net.replay(), nullptr) << c.name;
    c.tamper(f.host.game);
    for (int i = 0; i < 300 && f.joiner.net.replay(); ++i) f.Both(10);
    EXPECT_EQ(f.joiner.net.replay(), nullptr) << c.name;
    EXPECT_EQ(f.joiner.net.ended(), c.want) << c.name;
    ASSERT_NE(f.joiner.net.Network(), nullptr) << c.name << ": back in the settings window";
    EXPECT_FALSE(f.joiner.net.Network()->Message.empty()) << c.name;
  }
}

TEST_F(NetSessionTest, AMachineThatLeavesFreesItsPlaces) {
  StartHost(1);
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) Both(10);
  ASSERT_NE(joiner.net.replay(), nullptr);
  ASSERT_FALSE(host.net.host()->Holders()[1].empty());
  // The set-up names them under the figures: here, the joined machine, free.
  EXPECT_EQ(host.net.PlaceHolder(0, false), "");
  EXPECT_EQ(host.net.PlaceHolder(1, false), "127.0.0.");
  EXPECT_EQ(host.net.PlaceHolder(2, true), "frei");
  joiner.net.OnKeyDown(VK_ESCAPE);
  EXPECT_EQ(joiner.net.replay(), nullptr);
  for (int i = 0; i < 100 && host.net.host()->Machines() > 0; ++i) Both(10);
  EXPECT_EQ(host.net.host()->Holders()[1], "");
  EXPECT_EQ(host.net.PlaceHolder(1, false), "free");
  EXPECT_EQ(host.net.host()->Machines(), 0);
}

TEST_F(NetSessionTest, SessionsThatCannotStartSaySo) {
  struct Case {
    const char* name;
    int hostSets;  // 0: nobody hosts
    std::string address;
    NetWhy want;
  } cases[] = {
      {"full game", 4, "", NetWhy::Full},
      {"nobody at the port", 0, "127.0.0.1:9", NetWhy::NoAnswer},
      {"not an address", 0, "127.0.0.1:x", NetWhy::BadAddress},
      {"unknown host", 0, "no-such-host.invalid", NetWhy::UnknownHost},
  };
  for (const Case& c : cases) {
    TempDir hostDir, joinDir;
    Machine h(hostDir.path()), j(joinDir.path());
    if (c.hostSets) {
      h.net.Preset(kNetHost, "0");
      h.net.Network()->LocalSets = c.hostSets;
      h.net.OnButtonClick(1);
      ASSERT_NE(h.net.host(), nullptr);
    }
    j.net.Preset(kNetJoin,
                 c.hostSets ? "127.0.0.1:" + std::to_string(h.net.host()->Port()) : c.address);
    j.net.OnButtonClick(1);
    for (int i = 0; i < 800 && j.net.join(); ++i) {
      h.Advance(10);
      j.Advance(10);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(j.net.join(), nullptr) << c.name;
    EXPECT_EQ(j.net.Network()->Message.empty(), false) << c.name;
    EXPECT_EQ(j.game.GameScreen, scrSettings) << c.name;
    EXPECT_EQ(j.devices.timerSet.Get(TimerId::FrameTimer).intervalMs, 40u)
        << c.name << ": the local game's frame timer, should it start here";
    EXPECT_FALSE(j.devices.timerSet.Enabled(TimerId::FrameTimer)) << c.name;
    if (j.net.join() == nullptr && c.want != NetWhy::BadAddress && c.want != NetWhy::UnknownHost) {
      EXPECT_EQ(j.net.ended(), c.want) << c.name;
    }
  }
}

// A joiner of another version is told the host's, and the host says whom it refused.
TEST_F(NetSessionTest, AnotherGameVersionIsRefusedOnBothSides) {
  StartHost(1);
  {
    NetJoin other("0.54");
    ASSERT_TRUE(other.Connect(HostAddress(), 1, 0));
    for (uint64_t ms = 0; ms < 3000 && !other.Ended(); ms += 10) {
      host.Advance(10);
      other.Receive(ms);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(other.why(), NetWhy::Version);
    EXPECT_EQ(other.detail(), kVersion);
  }
  for (int i = 0; i < 50 && host.net.host()->Machines() > 0; ++i) Both(10);
  EXPECT_EQ(host.net.host()->Machines(), 0) << "the refused machine is let go";
  EXPECT_EQ(host.net.host()->Holders()[1], "") << "and holds no place";
}

// Datagrams that are not ENet's, and a joined machine sending far too fast: dropped, and the
// session goes on.
TEST_F(NetSessionTest, GarbageAndFloodsAreDroppedAndTheSessionGoesOn) {
  StartHost(1);
  int raw = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(raw, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(host.net.host()->Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    std::vector<uint8_t> junk(random() % 1400 + 1);
    for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
    sendto(raw, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(raw);
  host.Advance(200);  // a join sent into a full socket buffer waits for ENet's resend, in real time
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) Both(10);
  ASSERT_NE(joiner.net.replay(), nullptr) << "a machine still joins";

  NetJoin flood(kVersion);
  ASSERT_TRUE(flood.Connect(HostAddress(), 1, host.devices.nowMs));
  for (int i = 0; i < 300 && !(flood.Places() && flood.Arrived().size()); ++i) {
    Both(10);
    flood.Receive(host.devices.nowMs);
  }
  ASSERT_NE(flood.Places(), 0);
  for (int i = 0; i < 200; ++i) flood.SendWishes({0});
  for (int i = 0; i < 20; ++i) Both(10);
  EXPECT_GE(host.net.host()->Dropped(), 200u - kMaxPacketsPerSecond);
  EXPECT_EQ(host.net.host()->Machines(), 2);
  for (int i = 0; i < 300; ++i) Both(10);
  EXPECT_EQ(joiner.net.ended(), NetWhy::None);
  EXPECT_GT(joiner.net.HashChecks(), 0u);
}

TEST_F(NetSessionTest, APortInUseIsRefusedBeforeTheGameStarts) {
  StartHost(1);
  TempDir otherDir;
  Machine other(otherDir.path());
  other.net.Preset(kNetHost, std::to_string(host.net.host()->Port()));
  other.net.OnButtonClick(1);
  EXPECT_EQ(other.net.host(), nullptr);
  EXPECT_EQ(other.game.GameScreen, scrSettings);
  EXPECT_NE(other.net.Network()->Message.find(std::to_string(host.net.host()->Port())),
            std::string::npos);
}

}  // namespace
}  // namespace tillo::test
