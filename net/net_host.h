// The hosting machine's end of a session: it listens, gives places to the machines that join,
// takes their keys into the NetKeyboard, and streams the recorder's journal and the state's
// hash to them. Serviced from the window's ticks; it never waits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "journal/recorder.h"
#include "net/discovery.h"
#include "net/net_keyboard.h"
#include "net/protocol.h"
#include "state/game.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace tillo {

inline constexpr uint32_t kHashEveryMs = 2000;
inline constexpr uint32_t kSilentPeerMs = 3000;  // a joined machine this long silent has left
inline constexpr uint32_t kHelloMs = 5000;       // a connection without a hello by then goes
// From the welcome to the machine's first keys: its welcome may be made up for a few times.
inline constexpr uint32_t kFirstKeysMs = 10000;
// A joined machine sends about 8 key packets a second; far more is a flood and is dropped.
inline constexpr int kMaxPacketsPerSecond = 40;
// One address holds at most this many connections, handshakes included: as many machines as can
// play here, and the others' joins find the rest of the slots free.
inline constexpr size_t kMostPerAddress = 3;
// A connection that has acknowledged nothing this long (ms, ENet's clock) has vanished: a live
// machine acknowledges the journal every frame, or ENet's pings twice a second, and this outlasts
// three losses in a row. Well inside a joiner's wait for its welcome.
inline constexpr uint32_t kVanishedMs = 4000;
// A machine that takes the journal slower than it comes, or not at all, would have it pile up
// here: past this many bytes waiting to go out to it, it is let go, not waited for. Many
// seconds of any round's stream, and four times the largest welcome.
inline constexpr size_t kMostBacklogBytes = 256 * 1024;
// An address whose connections were let go for silence before their first keys this often
// within the window starts no connection until the oldest of them falls out of it.
inline constexpr int kMostStrikes = 3;
inline constexpr uint32_t kStrikeWindowMs = 20000;

// Keys of joined machines count in a round and on its winner screen; a machine welcomed then
// plays from the next round on.
bool RoundOrWinner(const GameState& s);

// More than kMostBacklogBytes wait to go out to `peer`: it does not take what it is sent.
bool Backlogged(ENetPeer* peer);

// What happened to the machines of a session, for the host's screen.
struct NetNews {
  enum Kind { Joined, Watching, Left, RefusedVersion, RefusedFull, RefusedCrowded } kind;
  std::string machine;  // its address
  std::string detail;   // RefusedVersion: the machine's game version
};

class NetHost {
 public:
  NetHost(Recorder& recorder, NetKeyboard& keys, const Game& game)
      : recorder_(recorder), keys_(keys), game_(game) {}
  ~NetHost();
  NetHost(const NetHost&) = delete;
  NetHost& operator=(const NetHost&) = delete;

  // Listens on `port` (0: any free one) with places 0 .. localPlaces - 1 kept for this
  // machine. False when the port cannot be had (in use, or not ours to take).
  bool Listen(uint16_t port, int localPlaces);
  uint16_t Port() const;

  // Takes what has arrived, without waiting.
  void Receive(uint64_t nowMs);
  // Sends the records filed since the last call, and the state's hash every few seconds.
  void Send(uint64_t nowMs);

  // Who plays each place elsewhere: the machine's address, "" for this machine or nobody.
  std::array<std::string, kPlaces> Holders() const;
  // The machines that joined to watch: their addresses, in the order they came.
  std::vector<std::string> Watchers() const;
  int Machines() const { return static_cast<int>(peers_.size()); }
  // Machines other than this one that have been let in (players and watchers).
  int Welcomed() const;
  // Messages for the screen (a machine joined, left, was refused), oldest first; taken once.
  std::vector<NetNews> TakeNews() { return std::exchange(news_, {}); }
  uint64_t Dropped() const { return dropped_; }
  uint64_t HashesSent() const { return hashes_; }

 private:
  struct Peer {
    ENetPeer* peer = nullptr;
    uint32_t address = 0;  // its IPv4 address, without the port
    std::string name;
    uint8_t places = 0;    // bit p: place p is played there
    int asked = 0;         // how many places its hello asked for; none: it watches
    bool greeted = false;  // it said hello; answered, or waiting for a place to come free
    bool welcomed = false;
    bool refused = false;
    bool playing = false;  // joined during a round: watches until the next one
    bool anyKeys = false;
    uint32_t lastKeys = 0;  // the sequence of the newest key packet used
    uint32_t sent = 0;      // journal packets sent
    uint64_t windowMs = 0;  // the second packets are counted in
    int inWindow = 0;
    uint64_t deadlineMs = 0;          // let go unless it says hello, or sends keys, by then
    uint8_t protocol = kNetProtocol;  // its hello's
    // How early its keys reached the samples they were for (ms, the least of each half
    // second; kNotEarly: no keys for a sample then).
    uint64_t earlySinceMs = 0;
    int32_t earlyNow = kNotEarly, earlyBefore = kNotEarly;
  };
  static constexpr int32_t kNotEarly = INT32_MAX;
  void NoteEarly(Peer& peer, int64_t earlyMs, uint64_t nowMs);
  Peer* Find(ENetPeer* peer);
  void Handle(Peer& peer, const ENetPacket& packet, uint64_t nowMs);
  // Answers the hellos: a hello that finds no place free waits while a place is held by a
  // machine that has not played yet (it may have vanished), and is refused once none is.
  void Answer(uint64_t nowMs);
  // Gives the free places of those the hello asked for; false when none is free.
  bool Welcome(Peer& peer, uint64_t nowMs);
  void Refuse(Peer& peer, RefuseReason reason);
  void Leave(ENetPeer* peer);
  void DropLate(uint64_t nowMs);
  void EndHandshakesSooner();
  bool Vanished(const ENetPeer* peer) const;
  int Strikes(uint32_t address, uint64_t nowMs);
  void SendTo(Peer& peer, const Packet& p);
  // What a query from the local network is told about this game.
  FoundGameInfo About() const;

  Recorder& recorder_;
  NetKeyboard& keys_;
  const Game& game_;
  ENetHost* host_ = nullptr;
  int localPlaces_ = 1;
  std::vector<Peer> peers_;
  uint64_t lastHashMs_ = 0;
  uint64_t dropped_ = 0, hashes_ = 0;
  std::vector<NetNews> news_;
  // Each slot's unfinished handshake: since when (ms, ENet's clock).
  struct Handshake {
    bool seen = false;
    uint32_t connectId = 0;
    uint32_t sinceMs = 0;
  };
  std::vector<Handshake> handshakes_;
  // Address and time of each connection let go for silence before its first keys, within the
  // window: a connection is let go no sooner than kVanishedMs, so at most 8 per 4 s of it.
  std::deque<std::pair<uint32_t, uint64_t>> strikes_;
  QueryAnswerer answerer_;
  std::string machineName_;
};

}  // namespace tillo
