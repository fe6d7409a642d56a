// The hosting machine's end of a session: it listens, gives places to the machines that join,
// takes their keys into the NetKeyboard, and streams the recorder's journal and the state's
// hash to them. Serviced from the window's ticks; it never waits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/game.h"
#include "journal/recorder.h"
#include "net/discovery.h"
#include "net/net_keyboard.h"
#include "net/protocol.h"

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

// What happened to the machines of a session, for the host's screen.
struct NetNews {
  enum Kind { Joined, Left, RefusedVersion, RefusedFull } kind;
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
  int Machines() const { return static_cast<int>(peers_.size()); }
  // Messages for the screen (a machine joined, left, was refused), oldest first; taken once.
  std::vector<NetNews> TakeNews() { return std::exchange(news_, {}); }
  uint64_t Dropped() const { return dropped_; }
  uint64_t HashesSent() const { return hashes_; }

 private:
  struct Peer {
    ENetPeer* peer = nullptr;
    std::string name;
    uint8_t places = 0;    // bit p: place p is played there
    bool greeted = false;  // its hello has been answered
    bool welcomed = false;
    bool playing = false;  // joined during a round: watches until the next one
    bool anyKeys = false;
    uint32_t lastKeys = 0;  // the sequence of the newest key packet used
    uint32_t sent = 0;      // journal packets sent
    uint64_t windowMs = 0;  // the second packets are counted in
    int inWindow = 0;
    uint64_t deadlineMs = 0;  // let go unless it says hello, or sends keys, by then
  };
  Peer* Find(ENetPeer* peer);
  void Handle(Peer& peer, const ENetPacket& packet, uint64_t nowMs);
  void Welcome(Peer& peer, int localSets);
  void Refuse(Peer& peer, RefuseReason reason);
  void Leave(ENetPeer* peer);
  void DropLate(uint64_t nowMs);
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
  QueryAnswerer answerer_;
  std::string machineName_;
};

}  // namespace tillo
