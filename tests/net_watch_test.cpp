// Machines that join a session to watch: they take no place, their keys reach nothing, they
// check the host's hashes like players, and the session holds at most eight machines.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "net/discovery.h"
#include "net/net_host.h"
#include "net/protocol.h"
#include "net_machines.h"
#include "play/rounds.h"

namespace tillo::test {
namespace {

// A machine that speaks the protocol by hand from a loopback address of its own (the host lets
// one address hold only a few connections): it says hello, keeps acknowledging what comes while
// `reading`, and can send keys it has no right to.
class HandMadePeer {
 public:
  HandMadePeer(const std::string& from, uint16_t hostPort, uint8_t localSets)
      : localSets_(localSets) {
    enet_initialize();
    ENetAddress at{ENET_HOST_ANY, 0};
    enet_address_set_host_ip(&at, from.c_str());
    host_ = enet_host_create(&at, 1, 2, 0, 0);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = hostPort;
    peer_ = enet_host_connect(host_, &to, 2, 0);
  }
  ~HandMadePeer() {
    enet_peer_disconnect_now(peer_, 0);
    enet_host_flush(host_);
    enet_host_destroy(host_);
    enet_deinitialize();
  }
  HandMadePeer(const HandMadePeer&) = delete;
  HandMadePeer& operator=(const HandMadePeer&) = delete;

  void Service() {
    if (!reading) return;
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        Send(Packet{.type = PacketType::Hello, .gameVersion = kVersion, .localSets = localSets_});
      }
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      if (auto p = Decode({e.packet->data, e.packet->dataLength}, false)) {
        welcomed = welcomed || p->type == PacketType::Welcome;
        if (p->type == PacketType::Refused) refused = p->reason;
      }
      enet_packet_destroy(e.packet);
    }
  }
  void Send(const Packet& p) {
    std::vector<uint8_t> bytes = Encode(p);
    enet_peer_send(peer_, 0,
                   enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }

  bool reading = true;
  bool welcomed = false;
  std::optional<RefuseReason> refused;

 private:
  uint8_t localSets_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

// The host and a joined player as in every session, a third machine that watches, and
// machines made by hand.
struct WatchSession : Session {
  // All machines' clocks on by `ms`, the hand-made peers serviced each 10 ms.
  void All(uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 10) {
      for (auto& p : peers) p->Service();
      watcher.Advance(10);
      Both(10);
    }
  }
  void ToRound() {
    for (int i = 0; i < 1000 && host.game.GameScreen != scrPlay; ++i) {
      HostKeys();
      All(10);
    }
    ASSERT_EQ(host.game.GameScreen, scrPlay);
    host.devices.keysDown.clear();
  }
  void Watch(Machine& m) {
    m.net.Preset(kNetWatch, HostAddress());
    m.net.OnButtonClick(1);
  }
  // Hand-made peers from 127.0.0.2 on, each asking for `localSets` places (0: to watch).
  void AddPeers(int count, uint8_t localSets) {
    for (int i = 0; i < count; ++i) {
      std::string from = "127.0.0." + std::to_string(peers.size() + 2);
      peers.push_back(std::make_unique<HandMadePeer>(from, host.net.host()->Port(), localSets));
    }
  }
  bool FiguresAtTheirStart() {
    for (int p = 0; p < kPlayers; ++p) {
      const TPlayer& f = host.game.Players[p];
      if (f.X != kStartCells[p].c || f.Y != kStartCells[p].r) return false;
    }
    return true;
  }

  int Welcomed() { return host.net.host()->Welcomed(); }

  TempDir watcherDir;
  Machine watcher{watcherDir.path()};
  std::vector<std::unique_ptr<HandMadePeer>> peers;
};

class NetWatchTest : public ::testing::Test, protected WatchSession {};

// It gets the round as it stands, checks the host's hashes as the player does, holds no place,
// and no key pressed on it reaches the round: the figures stand until the player walks.
TEST_F(NetWatchTest, AWatcherJoiningMidRoundSeesItPassesTheHashChecksAndSteersNothing) {
  StartHost(1);
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) All(10);
  ASSERT_NE(joiner.net.replay(), nullptr);
  ToRound();
  All(400);  // well into the round

  Watch(watcher);
  for (int i = 0; i < 500 && !watcher.net.replay(); ++i) All(10);
  ASSERT_NE(watcher.net.replay(), nullptr) << watcher.net.Network()->Message;
  EXPECT_EQ(watcher.net.replay()->game().GameScreen, scrPlay) << "it starts in the round";
  std::array<std::string, kPlaces> holders = host.net.host()->Holders();
  EXPECT_FALSE(holders[1].empty());
  EXPECT_EQ(holders[2], "") << "a watcher holds no place";
  EXPECT_EQ(holders[3], "");
  EXPECT_EQ(host.net.host()->Watchers().size(), 1u);

  // Every key of every place down on the watcher, for well over a hash interval.
  for (const TPlayer& p : watcher.game.Players) {
    for (uint16_t k : p.Keys) watcher.devices.keysDown.insert(k);
  }
  for (int i = 0; i < 10; ++i) watcher.net.OnKeyDown(kLeftJ);
  All(kHashEveryMs + 500);
  EXPECT_TRUE(FiguresAtTheirStart()) << "a watcher's keys moved a figure";
  EXPECT_EQ(host.net.host()->Dropped(), 0u) << "a watcher sends no keys";

  joiner.devices.keysDown = {kLeftJ};
  All(kHashEveryMs + 500);
  EXPECT_LT(host.game.Players[1].X, kStartCells[1].c) << "the player's keys do act";
  EXPECT_GE(watcher.net.HashChecks(), 2u);
  EXPECT_EQ(watcher.net.ended(), NetWhy::None);
  EXPECT_EQ(joiner.net.ended(), NetWhy::None);
}

// A watcher made by hand sends keys anyway: for a free place and for the player's.
TEST_F(NetWatchTest, KeysSentByAWatcherAreDropped) {
  StartHost(1);
  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) All(10);
  AddPeers(1, 0);
  HandMadePeer& hand = *peers[0];
  for (int i = 0; i < 300 && !hand.welcomed; ++i) All(10);
  ASSERT_TRUE(hand.welcomed);
  ToRound();
  uint64_t dropped = host.net.host()->Dropped();
  for (uint32_t sequence = 1; sequence <= 20; ++sequence) {
    // The player's figure left, the free place's up: both open.
    hand.Send(Packet{
        .type = PacketType::Keys, .sequence = sequence, .wishes = {{1, 0b00001}, {2, 0b00100}}});
    hand.Send(
        Packet{.type = PacketType::Keys, .sequence = 100 + sequence, .wishes = {{2, 0b00100}}});
    All(120);
  }
  EXPECT_TRUE(FiguresAtTheirStart());
  EXPECT_EQ(host.net.host()->Dropped(), dropped + 40);
}

// The host's round set-up names the players by place and the watchers on a line of their own;
// the watcher's own set-up says it only watches.
TEST_F(NetWatchTest, TheRoundSetUpListsWatchersApartFromPlayers) {
  StartHost(1);
  Join(HostAddress());
  Watch(watcher);
  for (int i = 0; i < 500 && !(joiner.net.replay() && watcher.net.replay()); ++i) All(10);
  ASSERT_NE(watcher.net.replay(), nullptr);
  for (int i = 0; i < 1000 && host.game.GameScreen != scrRoundSetup; ++i) {
    HostKeys();
    All(10);
  }
  ASSERT_EQ(host.game.GameScreen, scrRoundSetup);
  host.devices.keysDown.clear();
  host.devices.draws.clear();
  watcher.devices.draws.clear();
  All(100);
  auto texts = [](const HeadlessPlatform& d) {
    std::set<std::string> t;
    for (const auto& draw : d.draws) {
      if (draw.what == "text") t.insert(draw.text);
    }
    return t;
  };
  std::set<std::string> shown = texts(host.devices);
  std::string player = host.net.host()->Holders()[1];
  ASSERT_EQ(host.net.host()->Watchers().size(), 1u);
  std::string watching = host.net.host()->Watchers()[0];
  EXPECT_NE(player, watching);
  EXPECT_TRUE(shown.count("Spieler 2: " + player)) << player;
  EXPECT_TRUE(shown.count("Spieler 3: frei (steht still)"));
  EXPECT_TRUE(shown.count("Zuschauer: " + watching)) << watching;
  EXPECT_TRUE(texts(watcher.devices).count("Hier: nur zuschauen"));

  GameBrowser browser({HostAddress()});
  for (int i = 0; i < 100 && browser.Games().empty(); ++i) {
    browser.Service(host.devices.nowMs);
    All(10);
  }
  ASSERT_EQ(browser.Games().size(), 1u);
  EXPECT_EQ(browser.Games()[0].freePlaces, 2) << "places 3 and 4; the watcher takes none";
}

uint64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A watcher sends nothing; while it acknowledges the journal it stays (longer than a player
// without keys would). Once it stops reading it is let go in a few seconds, and the player
// plays on. Real time here: acknowledgements run on ENet's clock.
TEST_F(NetWatchTest, AWatcherThatStopsReadingIsLetGo) {
  StartHost(1);
  Join(HostAddress());
  AddPeers(1, 0);
  for (int i = 0; i < 500 && Welcomed() < 2; ++i) All(10);
  ASSERT_EQ(Welcomed(), 2);
  All(kFirstKeysMs + 1000);
  EXPECT_EQ(host.net.host()->Watchers().size(), 1u) << "a reading watcher stays";

  peers[0]->reading = false;
  uint64_t start = RealMs();
  while (!host.net.host()->Watchers().empty() && RealMs() < start + kVanishedMs + 3000) {
    All(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  EXPECT_TRUE(host.net.host()->Watchers().empty());
  EXPECT_LE(RealMs() - start, kVanishedMs + 1500);
  All(kHashEveryMs);
  EXPECT_EQ(joiner.net.ended(), NetWhy::None);
  EXPECT_GT(joiner.net.HashChecks(), 0u);
}

// What waits to go out to a machine that does not acknowledge grows past the bound; once it
// reads again, it drains.
TEST(NetWatchBacklog, BytesNobodyTakesCountAgainstTheBound) {
  enet_initialize();
  ENetAddress at{ENET_HOST_ANY, 0};
  enet_address_set_host_ip(&at, "127.0.0.1");
  ENetHost* sender = enet_host_create(&at, 1, 1, 0, 0);
  ENetHost* taker = enet_host_create(nullptr, 1, 1, 0, 0);
  ENetAddress to{};
  enet_socket_get_address(sender->socket, &to);
  enet_address_set_host_ip(&to, "127.0.0.1");
  enet_host_connect(taker, &to, 1, 0);
  ENetPeer* peer = nullptr;
  auto service = [](ENetHost* h, ENetPeer** connected) {
    ENetEvent e;
    while (enet_host_service(h, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT && connected) *connected = e.peer;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  };
  for (int i = 0; i < 200 && !peer; ++i) {
    service(taker, nullptr);
    service(sender, &peer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(peer, nullptr);
  service(taker, nullptr);

  const std::vector<uint8_t> chunk(1000, 7);
  for (size_t sent = 0; sent < kMostBacklogBytes + 100 * 1024; sent += chunk.size()) {
    enet_peer_send(peer, 0,
                   enet_packet_create(chunk.data(), chunk.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  enet_host_flush(sender);
  EXPECT_TRUE(Backlogged(peer)) << "nothing taken";
  for (int i = 0; i < 2000 && Backlogged(peer); ++i) {
    service(taker, nullptr);
    service(sender, nullptr);
  }
  EXPECT_FALSE(Backlogged(peer)) << "taken again";
  enet_host_destroy(taker);
  enet_host_destroy(sender);
  enet_deinitialize();
}

// Host, player and six watchers are eight: the next machine, to play or to watch, is told why
// it cannot come in; the games list shows no free place though places are free; one watcher
// leaving lets the next in.
TEST(NetWatchCrowd, TheNinthMachineIsRefusedWithItsReason) {
  for (NetMode mode : {kNetWatch, kNetJoin}) {
    SCOPED_TRACE(mode == kNetWatch ? "a ninth to watch" : "a ninth to play");
    WatchSession s;
    s.StartHost(1);
    s.Join(s.HostAddress());
    s.AddPeers(kMostMachines - 2, 0);
    for (int i = 0; i < 500 && s.Welcomed() < kMostMachines - 1; ++i) s.All(10);
    ASSERT_EQ(s.Welcomed(), kMostMachines - 1);

    GameBrowser browser({s.HostAddress()});
    for (int i = 0; i < 100 && browser.Games().empty(); ++i) {
      browser.Service(s.host.devices.nowMs);
      s.All(10);
    }
    ASSERT_EQ(browser.Games().size(), 1u);
    EXPECT_EQ(browser.Games()[0].freePlaces, 0) << "places 3 and 4 are free, but nobody gets in";

    // The third machine comes ninth.
    s.watcher.net.Preset(mode, s.HostAddress());
    s.watcher.net.OnButtonClick(1);
    for (int i = 0; i < 500 && s.watcher.net.join(); ++i) s.All(10);
    EXPECT_EQ(s.watcher.net.ended(), NetWhy::Crowded);
    ASSERT_NE(s.watcher.net.Network(), nullptr);
    EXPECT_EQ(s.watcher.net.Network()->Message,
              "Im Spiel sind schon 8 Rechner (Spieler und Zuschauer).");
    EXPECT_EQ(s.host.net.host()->Holders()[2], "");

    s.peers.pop_back();  // says goodbye
    for (int i = 0; i < 100 && s.Welcomed() == kMostMachines - 1; ++i) s.All(10);
    s.watcher.net.OnButtonClick(1);
    for (int i = 0; i < 500 && !s.watcher.net.replay(); ++i) s.All(10);
    EXPECT_NE(s.watcher.net.replay(), nullptr) << s.watcher.net.Network()->Message;
  }
}

}  // namespace
}  // namespace tillo::test
