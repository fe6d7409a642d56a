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
#include <optional>
#include <random>
#include <thread>

#include "bots/cpu_players.h"
#include "frontend/options_file.h"
#include "journal/state_snapshot.h"
#include "net_machines.h"
#include "play/rounds.h"
#include "virtual_relay.h"

namespace tillo::test {
namespace {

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

// Volumes and mute do not change play, so each machine keeps its own: a joined machine opens
// its sounds at its own tillo.ini's volumes and answers its own M, and either machine's M
// silences that machine only. The joined machine's game still follows the host's M. A joined
// machine opens the pick-up sound with the others (a predicted pick-up may come first); the host
// opens it only when one is picked up.
TEST(NetSessionSound, EachMachinePlaysAtItsOwnVolumesAndMute) {
  using Commands = std::vector<std::string>;
  auto volumes = [](int music, int effects, bool pickUp) {
    Commands c = {"Setaudio Musik output volume to " + std::to_string(music)};
    std::vector<std::string> effectAliases = {"Explosion", "Step0", "Step1", "Step2"};
    if (pickUp) effectAliases.push_back("PickUp");
    for (const std::string& alias : effectAliases)
      c.push_back("Setaudio " + alias + " output volume to " + std::to_string(effects));
    return c;
  };
  auto setaudio = [](std::vector<std::string>& sounds) {
    Commands c;
    std::copy_if(sounds.begin(), sounds.end(), std::back_inserter(c),
                 [](const std::string& s) { return s.starts_with("Setaudio "); });
    sounds.clear();
    return c;
  };
  const Commands hostSilent = volumes(0, 0, false), hostOwn = volumes(200, 700, false);
  const Commands joinerSilent = volumes(0, 0, true), joinerOwn = volumes(400, 300, true);
  struct Case {
    const char* name;
    bool hostMutedBefore;         // M on the host before the join
    uint16_t hostKey, joinerKey;  // pressed once joined; 0 none
    Commands hostAfter, joinerAfter;
  } cases[] = {
      {"the host muted before the join", true, 0, 0, {}, {}},
      {"the host mutes", false, 'M', 0, hostSilent, {}},
      {"the host unmutes", true, 'M', 0, hostOwn, {}},
      {"the joined machine mutes", false, 0, 'M', {}, joinerSilent},
      {"the joined machine mutes, the host muted", true, 0, 'M', {}, joinerSilent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // As each one's tillo.ini gives them.
    s.host.game.Options.Music = 40;
    s.host.game.Options.Effects = 70;
    s.joiner.game.Options.Music = 80;
    s.joiner.game.Options.Effects = 30;
    s.StartHost(1);
    if (c.hostMutedBefore) s.host.net.OnKeyDown('M');
    s.Join(s.HostAddress());
    for (int i = 0; i < 500 && !s.joiner.net.replay(); ++i) s.Both(10);
    ASSERT_NE(s.joiner.net.replay(), nullptr);
    EXPECT_EQ(setaudio(s.joiner.devices.sounds), joinerOwn) << "opened at its own volumes";
    setaudio(s.host.devices.sounds);
    if (c.hostKey) s.host.net.OnKeyDown(c.hostKey);
    if (c.joinerKey) s.joiner.net.OnKeyDown(c.joinerKey);
    for (int i = 0; i < 50; ++i) s.Both(10);
    EXPECT_EQ(setaudio(s.host.devices.sounds), c.hostAfter);
    EXPECT_EQ(setaudio(s.joiner.devices.sounds), c.joinerAfter);
    EXPECT_EQ(s.Replayed().Muted, s.host.game.Muted);
  }
}

// Once two losses in a row of the hello outlasted ENet's 3 s and the join ended with "the host
// has left". Real time here: ENet sends again on its own clock.
TEST(NetSessionLoss, AJoinSurvivesTheHelloLostThreeTimes) {
  Session s;
  s.StartHost(1);
  VirtualRelay relay(s.host.net.host()->Port(), Line{.loseToHost = {1, 2, 3}}, 26);
  s.Join("127.0.0.1:" + std::to_string(relay.Port()));
  for (int i = 0; i < 1000 && s.joiner.net.join() && !s.joiner.net.HashChecks(); ++i) {
    relay.Pump(s.joiner.devices.nowMs);
    s.host.Advance(10);
    s.joiner.Advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(s.joiner.net.HashChecks(), 0u);
  EXPECT_EQ(s.joiner.net.ended(), NetWhy::None);
}

// The host makes place 2 a hard CPU player; the joined machine plays it and presses nothing,
// so its figure stands. Once that machine leaves, in the round, the CPU player walks it.
TEST_F(NetSessionTest, ACpuPlayerOfTheHostsChoiceTakesOverALeftPlace) {
  dir.Write("Levels/Level1.ptl", std::vector<uint8_t>(kCells, 0));  // the host's figure in reach
  host.cpus.Choose(1, Strength::kHard);
  StartHost(1);
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) Both(10);
  ASSERT_NE(joiner.net.replay(), nullptr) << "no welcome";
  uint64_t roundStart = 0;
  for (int i = 0; i < 3000 && (!roundStart || host.devices.nowMs < roundStart + 2000); ++i) {
    HostKeys();
    if (host.game.GameScreen == scrPlay && !roundStart) roundStart = host.devices.nowMs;
    Both(10);
  }
  ASSERT_EQ(host.game.GameScreen, scrPlay);
  const TPlayer& placed = host.game.Players[1];
  EXPECT_EQ(placed.X, kStartCells[1].c) << "the CPU player walked a figure a machine plays";
  EXPECT_EQ(placed.Y, kStartCells[1].r);

  joiner.net.OnKeyDown(VK_ESCAPE);
  for (int i = 0; i < 500 && host.game.GameScreen == scrPlay && placed.X == kStartCells[1].c &&
                  placed.Y == kStartCells[1].r;
       ++i) {
    HostKeys();
    Both(10);
  }
  EXPECT_EQ(host.net.host()->Machines(), 0);
  EXPECT_TRUE(placed.X != kStartCells[1].c || placed.Y != kStartCells[1].r)
      << "the left place stood still";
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

// Hosting on port 0 takes any free one: the host's screen says which.
TEST_F(NetSessionTest, TheHostShowsThePortItListensOn) {
  StartHost(1);
  for (int i = 0; i < 1000 && host.game.GameScreen != scrRoundSetup; ++i) {
    HostKeys();
    Both(10);
  }
  ASSERT_EQ(host.game.GameScreen, scrRoundSetup);
  host.devices.draws.clear();
  host.Advance(100);
  std::string port = std::to_string(host.net.host()->Port());
  bool shown = false;
  for (const auto& d : host.devices.draws) {
    shown = shown || (d.what == "text" && d.text == "Leitet auf Port " + port);
  }
  EXPECT_TRUE(shown) << "port " << port;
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

TEST(NetSessionRow, StartKeepsOnlyARowThatDiffersFromAFirstRuns) {
  struct Case {
    const char* name;
    int localSets;
    std::optional<std::string> ini;  // none: no file
  } cases[] = {
      {"the row as a first run has it: no file", 1, {}},
      {"two key sets here", 2, "keysets=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Machine machine(dir.path());
    machine.net.Network()->LocalSets = c.localSets;
    machine.net.OnButtonClick(1);
    ASSERT_NE(machine.game.GameScreen, scrSettings) << "the game did not start";
    if (c.ini) {
      auto ini = dir.Read(kOptionsFileName);
      EXPECT_EQ(std::string(ini.begin(), ini.end()), *c.ini);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / kOptionsFileName));
    }
  }
}

}  // namespace
}  // namespace tillo::test
