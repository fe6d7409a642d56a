// Peers that do not play by the rules: a fake host against a joining machine, and connections
// against a host that never say hello or send keys for places they do not hold. They speak ENet
// directly, so they can say anything, also exactly what a test of the host's keys needs.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <functional>

#include "journal/journal_format.h"
#include "net/protocol.h"
#include "net_machines.h"

namespace tillo::test {
namespace {

// One end of a raw ENet link: a listening fake host, or a connecting fake joiner from `from`
// (any loopback address, 127.0.0.1 the host's own). Destroyed without a goodbye, it vanishes.
class RawPeer {
 public:
  explicit RawPeer(const char* from = nullptr) {
    enet_initialize();
    ENetAddress at{ENET_HOST_ANY, 0};
    if (from) enet_address_set_host_ip(&at, from);
    host_ = enet_host_create(&at, 1, 2, 0, 0);
  }
  ~RawPeer() {
    enet_host_destroy(host_);
    enet_deinitialize();
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  std::string Address() const {
    ENetAddress a{};
    enet_socket_get_address(host_->socket, &a);
    return "127.0.0.1:" + std::to_string(a.port);
  }
  void Connect(uint16_t port) {
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    peer_ = enet_host_connect(host_, &to, 2, 0);
  }
  // Takes what arrived; the packets it could read are kept, newest last.
  void Service(bool toHost) {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        peer_ = e.peer;
        connected = true;
        return;  // destroyed now, it leaves the handshake unfinished
      }
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      if (auto p = Decode({e.packet->data, e.packet->dataLength}, toHost)) heard.push_back(*p);
      enet_packet_destroy(e.packet);
    }
  }
  void Send(const std::vector<uint8_t>& bytes) {
    if (!peer_) return;
    enet_peer_send(peer_, 0,
                   enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  void Send(const Packet& p) { Send(Encode(p)); }
  bool Heard(PacketType type) const {
    for (const Packet& p : heard) {
      if (p.type == type) return true;
    }
    return false;
  }

  bool connected = false;
  std::vector<Packet> heard;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

// A journal header as a host of this version streams it, and the same with `version`.
std::vector<uint8_t> StreamHeader(const std::string& version = kVersion) {
  TempDir dir;
  Machine source(dir.path());
  source.recorder.StartStream();
  std::vector<uint8_t> header = source.recorder.StreamHeader();
  JournalReader r(header);
  std::optional<JournalHeader> h = ReadHeader(r);
  JournalWriter w;
  WriteHeader(w, version, h->layout.fields, h->snapshot, h->startMs);
  return std::move(w.bytes);
}

Packet Welcome(std::vector<uint8_t> header) {
  return Packet{.type = PacketType::Welcome, .places = 0b0010, .bytes = std::move(header)};
}

Packet Journal(uint32_t sequence, std::vector<uint8_t> records) {
  return Packet{.type = PacketType::Journal, .sequence = sequence, .bytes = std::move(records)};
}

// A fake host answers a joining machine's hello as told; whatever it says, the joiner ends the
// session with a message, in time, and is back in its settings window.
TEST(NetHostileHost, AJoinerFacingAFakeHostEndsWithAMessageInTime) {
  const std::vector<uint8_t> header = StreamHeader();
  std::vector<uint8_t> otherMagic = header, cutShort(header.begin(), header.begin() + 12);
  otherMagic[0] = 'X';
  struct Case {
    const char* name;
    // Called each 10 ms once the joiner has said hello; `tick` counts from 0.
    std::function<void(RawPeer&, int tick)> say;
    NetWhy want;
    uint64_t withinMs;  // from the start button
  } cases[] = {
      {"nothing", [](RawPeer&, int) {}, NetWhy::NoAnswer, kWelcomeMs + 100},
      {"garbage",
       [](RawPeer& h, int tick) { h.Send(std::vector<uint8_t>(50, static_cast<uint8_t>(tick))); },
       NetWhy::NoAnswer, kWelcomeMs + 100},
      {"a welcome of another version",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(StreamHeader("0.54")));
       },
       NetWhy::Broken, 1000},
      {"a welcome with another magic",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(otherMagic));
       },
       NetWhy::Broken, 1000},
      {"a welcome cut short",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(cutShort));
       },
       NetWhy::Broken, 1000},
      {"a welcome, then nothing",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(header));
       },
       NetWhy::HostLeft, kQuietHostMs + 500},
      {"a welcome again and again", [&](RawPeer& h, int) { h.Send(Welcome(header)); },
       NetWhy::HostLeft, kQuietHostMs + 500},
      {"an end record",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(header));
         if (tick == 1) h.Send(Journal(0, {static_cast<uint8_t>(Tag::End), 0}));
       },
       NetWhy::Broken, 1000},
      {"sequence numbers near 2^32",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(header));
         if (tick > 0) h.Send(Journal(UINT32_MAX - 20 + tick % 20, {1}));
       },
       NetWhy::HostLeft, kQuietHostMs + 500},
      // Each packet after a gap that never closes is held; their bytes are bounded.
      {"journal packets after a gap",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(header));
         if (tick > 0) h.Send(Journal(tick, std::vector<uint8_t>(32 * 1024, 1)));
       },
       NetWhy::Broken, 1000},
      // Packets behind a gap say the host is there, but the gap must close within its time.
      {"small journal packets after a gap",
       [&](RawPeer& h, int tick) {
         if (tick == 0) h.Send(Welcome(header));
         if (tick > 0) h.Send(Journal(tick, {1}));
       },
       NetWhy::Broken, kLongestGapMs + 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer fake;
    TempDir dir;
    Machine joiner(dir.path());
    joiner.net.Preset(kNetJoin, fake.Address());
    joiner.net.OnButtonClick(1);
    ASSERT_NE(joiner.net.join(), nullptr);
    int tick = -1;
    uint64_t start = joiner.devices.nowMs;
    while (joiner.net.join() && joiner.devices.nowMs < start + 20000) {
      fake.Service(true);
      if (tick >= 0 || fake.Heard(PacketType::Hello)) c.say(fake, ++tick);
      joiner.Advance(10);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(joiner.net.join(), nullptr) << "still connected after 20 s";
    EXPECT_LE(joiner.devices.nowMs - start, c.withinMs);
    EXPECT_EQ(joiner.net.ended(), c.want);
    EXPECT_EQ(joiner.net.replay(), nullptr);
    NetworkRow* row = joiner.net.Network();
    EXPECT_NE(row, nullptr) << "back in the settings window";
    if (!row) continue;
    EXPECT_FALSE(row->Message.empty());
    EXPECT_TRUE(row->Enabled);
  }
}

// A host of the previous protocol answers in it; the joined machine names that host's version.
TEST(NetHostileHost, ARefusalNamesTheHostsVersionInThePlayersLanguage) {
  struct Case {
    uint8_t language;
    const char* said;
  } cases[] = {
      {0, "Der Host hat Tillo 0.56, hier läuft Tillo "},
      {1, "The host runs Tillo 0.56, this is Tillo "},
  };
  for (const Case& c : cases) {
    RawPeer fake;
    TempDir dir;
    Machine joiner(dir.path());
    joiner.game.Language = c.language;
    joiner.net.Preset(kNetJoin, fake.Address());
    joiner.net.OnButtonClick(1);
    for (int i = 0; i < 500 && joiner.net.join(); ++i) {
      fake.Service(true);
      if (fake.Heard(PacketType::Hello)) {
        fake.Send(Packet{.type = PacketType::Refused,
                         .protocol = kNetProtocol - 1,
                         .gameVersion = "0.56",
                         .reason = RefuseReason::Version});
      }
      joiner.Advance(10);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(joiner.net.ended(), NetWhy::Version);
    ASSERT_NE(joiner.net.Network(), nullptr);
    EXPECT_EQ(joiner.net.Network()->Message, c.said + std::string(kVersion) + ".");
  }
}

TEST(NetHostileHost, EscapeCancelsAJoinThatWaits) {
  RawPeer fake;
  TempDir dir;
  Machine joiner(dir.path());
  joiner.net.Preset(kNetJoin, fake.Address());
  joiner.net.OnButtonClick(1);
  for (int i = 0; i < 50; ++i) {
    fake.Service(true);
    joiner.Advance(10);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_NE(joiner.net.join(), nullptr);
  joiner.net.OnKeyDown(VK_ESCAPE);
  EXPECT_EQ(joiner.net.join(), nullptr);
  ASSERT_NE(joiner.net.Network(), nullptr);
  EXPECT_TRUE(joiner.net.Network()->Enabled);
  EXPECT_EQ(joiner.game.GameScreen, scrSettings);
}

class NetHostileJoiner : public ::testing::Test, protected Session {
 protected:
  uint16_t Port() { return host.net.host()->Port(); }
  // One raw machine connected to the host, its hello not sent yet.
  std::vector<std::unique_ptr<RawPeer>> ConnectedPeer() {
    std::vector<std::unique_ptr<RawPeer>> peers;
    peers.push_back(std::make_unique<RawPeer>());
    peers[0]->Connect(Port());
    for (int i = 0; i < 200 && !peers[0]->connected; ++i) Service(peers, 10);
    return peers;
  }
  void Service(std::vector<std::unique_ptr<RawPeer>>& peers, uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 10) {
      for (auto& p : peers) p->Service(false);
      host.Advance(10);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // A raw machine playing place 1 (player 2): keys packets with its wishes meant for the host's
  // sample at `sampleMs` (0: the latest).
  struct RawPlayer {
    std::vector<std::unique_ptr<RawPeer>> peers;
    uint32_t sequence = 0;
    void Keys(uint64_t sampleMs, uint8_t bits) {
      peers[0]->Send(Packet{.type = PacketType::Keys,
                            .sequence = ++sequence,
                            .wishes = {{1, bits}},
                            .sampleMs = sampleMs});
    }
  };
  // The host with one place of its own, a raw machine that said hello for one, and the host
  // walked into a round meanwhile (the raw machine's wishes: none).
  RawPlayer PlayerInRound() {
    StartHost(1);
    RawPlayer player{ConnectedPeer()};
    player.peers[0]->Send(
        Packet{.type = PacketType::Hello, .gameVersion = kVersion, .localSets = 1});
    for (int i = 0; i < 3000 && host.game.GameScreen != scrPlay; ++i) {
      HostKeys();
      if (i % 10 == 0) player.Keys(0, 0);
      Service(player.peers, 10);
    }
    host.devices.keysDown.clear();
    return player;
  }
};

// Eight connections that never say hello once held every slot for as long as they stayed.
// Each from an address of its own: one address holds only a few.
TEST_F(NetHostileJoiner, ConnectionsThatNeverSayHelloAreLetGo) {
  StartHost(1);
  std::vector<std::unique_ptr<RawPeer>> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(std::make_unique<RawPeer>(("127.0.0." + std::to_string(i + 2)).c_str()));
    silent.back()->Connect(Port());
  }
  for (int i = 0; i < 200 && host.net.host()->Machines() < 8; ++i) Service(silent, 10);
  ASSERT_EQ(host.net.host()->Machines(), 8);
  Service(silent, kHelloMs - 500);
  EXPECT_EQ(host.net.host()->Machines(), 8) << "a hello has a few seconds";
  Service(silent, 600);
  EXPECT_EQ(host.net.host()->Machines(), 0);

  Join(HostAddress());
  for (int i = 0; i < 500 && !joiner.net.replay(); ++i) {
    for (auto& p : silent) p->Service(false);
    Both(10);
  }
  EXPECT_NE(joiner.net.replay(), nullptr) << joiner.net.Network()->Message;
}

// A joined machine that said hello and then sends no keys is let go like one that left.
TEST_F(NetHostileJoiner, AJoinedMachineThatFallsSilentIsLetGo) {
  StartHost(1);
  std::vector<std::unique_ptr<RawPeer>> quiet = ConnectedPeer();
  quiet[0]->Send(Packet{.type = PacketType::Hello, .gameVersion = kVersion, .localSets = 1});
  for (int i = 0; i < 200 && !quiet[0]->Heard(PacketType::Welcome); ++i) Service(quiet, 10);
  ASSERT_TRUE(quiet[0]->Heard(PacketType::Welcome));
  ASSERT_FALSE(host.net.host()->Holders()[1].empty());
  Service(quiet, kFirstKeysMs + 100);
  EXPECT_EQ(host.net.host()->Machines(), 0);
  EXPECT_EQ(host.net.host()->Holders()[1], "");
}

// Its keys keep a joined machine's place; three seconds after its last, it has left.
TEST_F(NetHostileJoiner, AJoinedMachineSilentAfterItsKeysIsLetGoAfterThreeSeconds) {
  StartHost(1);
  std::vector<std::unique_ptr<RawPeer>> quiet = ConnectedPeer();
  RawPeer& q = *quiet[0];
  q.Send(Packet{.type = PacketType::Hello, .gameVersion = kVersion, .localSets = 1});
  for (int i = 0; i < 200 && !q.Heard(PacketType::Welcome); ++i) Service(quiet, 10);
  ASSERT_TRUE(q.Heard(PacketType::Welcome));
  for (uint32_t sequence = 1; sequence <= 50; ++sequence) {
    q.Send(Packet{.type = PacketType::Keys, .sequence = sequence, .wishes = {{1, 0}}});
    Service(quiet, 120);
  }
  ASSERT_EQ(host.net.host()->Machines(), 1) << "it played for 6 s";
  Service(quiet, 2800);
  EXPECT_EQ(host.net.host()->Machines(), 1) << "2.8 s after its last keys";
  Service(quiet, 400);
  EXPECT_EQ(host.net.host()->Machines(), 0) << "3.2 s after its last keys";
  EXPECT_EQ(host.net.host()->Holders()[1], "");
}

// An address whose connections went silent before they played is turned away for a while;
// another address is not.
TEST_F(NetHostileJoiner, AnAddressWhoseConnectionsWentSilentIsTurnedAwayForAWhile) {
  StartHost(1);
  std::vector<std::unique_ptr<RawPeer>> peers;
  auto connect = [&](const char* from) {
    peers.push_back(std::make_unique<RawPeer>(from));
    peers.back()->Connect(Port());
    for (int i = 0; i < 100 && !peers.back()->connected; ++i) Service(peers, 10);
    Service(peers, 50);
    return peers.back()->connected;
  };
  for (int strike = 0; strike < kMostStrikes; ++strike) {
    ASSERT_TRUE(connect("127.0.0.3")) << strike;
    Service(peers, kHelloMs + 100);
    ASSERT_FALSE(peers.back()->connected) << strike;
  }
  EXPECT_FALSE(connect("127.0.0.3")) << "turned away";
  EXPECT_TRUE(connect("127.0.0.4")) << "another address";
  EXPECT_EQ(host.net.host()->Machines(), 1);
  peers.clear();
  Service(peers, kStrikeWindowMs);
  EXPECT_TRUE(connect("127.0.0.3")) << "once its silences are old";
}

uint64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Connections whose other end went before it finished the handshake hold their address's
// slots for a few seconds, not ENet's 30. Real time here: ENet's own clock ends them.
TEST(NetStorm, HandshakesLeftUnfinishedFreeTheirSlotsSoon) {
  Session s;
  s.StartHost(1);
  uint16_t port = s.host.net.host()->Port();
  auto connects = [&](uint64_t forMs) {
    RawPeer p("127.0.0.5");
    p.Connect(port);
    for (uint64_t start = RealMs(); !p.connected && RealMs() < start + forMs;) {
      p.Service(false);
      s.host.Advance(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return p.connected;  // and gone without acknowledging the host's answer
  };
  for (size_t i = 0; i < kMostPerAddress; ++i) ASSERT_TRUE(connects(500)) << i;
  EXPECT_FALSE(connects(500)) << "the address holds all it may";
  EXPECT_TRUE(connects(kVanishedMs + 2000)) << "a slot came free";
}

// Connection storms from one address, at the rates that once kept every honest joiner out: a
// machine joining from another address meanwhile gets in, in the time it waits for a welcome.
// Real time here: ENet shakes hands, and a vanished machine stops answering, on ENet's clock.
TEST(NetStorm, AJoinFromAnotherAddressGetsInDuringAConnectionStorm) {
  struct Case {
    const char* name;
    int perMinute;
    uint8_t hello;      // places its hello asks for before it vanishes; 0: it says nothing
    uint64_t withinMs;  // from the start button to the welcome
  } cases[] = {
      {"120 a minute that drop right after connecting", 120, 0, 1000},
      {"1,000 a minute that drop right after connecting", 1000, 0, 1000},
      {"30 a minute that say hello and vanish", 30, 1, 1000},
      // Its newest connection holds every place until it is seen to have vanished.
      {"30 a minute that ask for every place and vanish", 30, 3, kVanishedMs + 1000},
  };
  constexpr uint64_t kStormAloneMs = 6000, kGiveUpMs = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.StartHost(1);
    uint16_t port = s.host.net.host()->Port();
    struct Stormer {
      std::unique_ptr<RawPeer> peer;
      uint64_t startMs;
    };
    std::vector<Stormer> storm;
    const uint64_t start = RealMs();
    uint64_t last = start, next = 0, joinAt = 0;
    for (uint64_t now = start; now < start + kStormAloneMs + kWelcomeMs + 1000; now = RealMs()) {
      uint64_t at = now - start;
      for (; next <= at; next += 60000 / c.perMinute) {
        storm.push_back({std::make_unique<RawPeer>("127.0.0.2"), at});
        storm.back().peer->Connect(port);
      }
      std::erase_if(storm, [&](Stormer& st) {
        st.peer->Service(false);
        if (st.peer->connected && c.hello) {
          st.peer->Send(
              Packet{.type = PacketType::Hello, .gameVersion = kVersion, .localSets = c.hello});
        }
        return st.peer->connected || at > st.startMs + kGiveUpMs;
      });
      if (!joinAt && at >= kStormAloneMs) {
        s.Join(s.HostAddress());
        joinAt = at;
      }
      s.host.Advance(now - last);
      s.joiner.Advance(now - last);
      last = now;
      if (s.joiner.net.replay() || (joinAt && !s.joiner.net.join())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(s.joiner.net.replay(), nullptr) << s.joiner.net.Network()->Message;
    EXPECT_LE(last - start - joinAt, c.withinMs);
  }
}

// Keys for a place the machine does not hold are dropped, and that place's figure stands still;
// its own place's keys act.
TEST_F(NetHostileJoiner, KeysForAnotherMachinesPlaceAreDropped) {
  StartHost(1);
  std::vector<std::unique_ptr<RawPeer>> cheat = ConnectedPeer();
  RawPeer& c = *cheat[0];
  c.Send(Packet{.type = PacketType::Hello, .gameVersion = kVersion, .localSets = 1});
  uint32_t sequence = 0;
  auto keys = [&](uint8_t place, uint8_t bits) {
    c.Send(Packet{.type = PacketType::Keys, .sequence = ++sequence, .wishes = {{place, bits}}});
  };
  for (int i = 0; i < 3000 && host.game.GameScreen != scrPlay; ++i) {
    HostKeys();
    if (i % 10 == 0) keys(1, 0);  // still here
    Service(cheat, 10);
  }
  ASSERT_EQ(host.game.GameScreen, scrPlay);
  host.devices.keysDown.clear();
  auto down = [&](int place) {
    return (host.keys.GetKeyState(host.game.Players[place].Keys[0]) & 0x8000) != 0;
  };
  uint64_t dropped = host.net.host()->Dropped();
  keys(2, 0b00001);  // place 2's left: not this machine's
  Service(cheat, 50);
  EXPECT_EQ(host.net.host()->Dropped(), dropped + 1);
  EXPECT_FALSE(down(2));
  keys(1, 0b00001);  // its own place's left
  Service(cheat, 50);
  EXPECT_EQ(host.net.host()->Dropped(), dropped + 1);
  EXPECT_TRUE(down(1));
}

// A machine of the previous protocol is refused in its own protocol, with this version's name,
// and takes no place.
TEST_F(NetHostileJoiner, AMachineOfTheLastProtocolIsToldWhichVersionRunsHere) {
  StartHost(1);
  std::vector<std::unique_ptr<RawPeer>> old = ConnectedPeer();
  RawPeer& o = *old[0];
  o.Send(Packet{.type = PacketType::Hello,
                .protocol = kNetProtocol - 1,
                .gameVersion = "0.56",
                .localSets = 1});
  for (int i = 0; i < 200 && !o.Heard(PacketType::Refused); ++i) Service(old, 10);
  ASSERT_TRUE(o.Heard(PacketType::Refused));
  const Packet& refusal = o.heard.back();
  EXPECT_EQ(refusal.protocol, kNetProtocol - 1);
  EXPECT_EQ(refusal.reason, RefuseReason::Version);
  EXPECT_EQ(refusal.gameVersion, kVersion);
  EXPECT_EQ(host.net.host()->Holders()[1], "");
}

// Keys for samples far ahead of the host's clock are not kept for them: a hostile machine cannot
// make the host hold wishes for samples that never come. Its latest wishes still act, as any
// machine's do.
TEST_F(NetHostileJoiner, KeysForSamplesFarAheadAreNotKeptForThem) {
  RawPlayer cheat = PlayerInRound();
  ASSERT_EQ(host.game.GameScreen, scrPlay);
  // The host's next sample, and one beyond any lead: left for the first, bomb for the second.
  const Timers::Timer& sampler = host.devices.timers().Get(TimerId::SchrittTimer);
  const uint64_t next = sampler.dueMs, far = next + 2 * kMostLeadMs + sampler.intervalMs;
  uint64_t dropped = host.net.host()->Dropped();
  cheat.Keys(far, 0b10000);
  cheat.Keys(next, 0b00001);
  cheat.Keys(0, 0);          // the latest: nothing
  Service(cheat.peers, 50);  // the host takes packets at its timers' ticks
  EXPECT_EQ(host.net.host()->Dropped(), dropped);
  host.keys.BeginSample(next);
  EXPECT_TRUE(host.keys.GetKeyState(host.game.Players[1].Keys[0]) & 0x8000);
  host.keys.SampleDone();
  host.keys.BeginSample(far);
  EXPECT_FALSE(host.keys.GetKeyState(host.game.Players[1].Keys[4]) & 0x8000);
  host.keys.SampleDone();
}

// A joined machine that runs ahead sends the keys of a sample before the host has taken the
// samples before it: each sample reads the keys meant for it, not the newest ones.
TEST_F(NetHostileJoiner, EachSampleReadsTheKeysMeantForItNotTheNewest) {
  RawPlayer ahead = PlayerInRound();
  ASSERT_EQ(host.game.GameScreen, scrPlay);
  const Timers::Timer& sampler = host.devices.timers().Get(TimerId::SchrittTimer);
  const uint64_t first = sampler.dueMs, interval = sampler.intervalMs;
  const uint64_t walks = first + 2 * interval;  // left is wished for this sample only
  ahead.Keys(first, 0);
  ahead.Keys(first + interval, 0);
  ahead.Keys(walks, 0b00001);
  const int startX = host.game.Players[1].X;
  while (host.devices.nowMs + 10 < walks) Service(ahead.peers, 10);
  EXPECT_EQ(host.game.Players[1].X, startX) << "an earlier sample walked";
  while (host.devices.nowMs < walks + interval / 2) Service(ahead.peers, 10);
  EXPECT_EQ(host.game.Players[1].X, startX - 1) << "the sample meant did not walk";
}

}  // namespace
}  // namespace tillo::test
