// A joining machine's end of a session: it connects to the host, says hello, sends its
// players' wishes, and hands on the host's checked packets (welcome, journal records, hashes)
// in the order they came. Serviced from the window's ticks; it never waits.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "net/protocol.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace tillo {

inline constexpr uint32_t kConnectMs = 5000;   // no connection by then: the host is not there
inline constexpr uint32_t kWelcomeMs = 10000;  // no welcome by then: it does not answer
// After the welcome the host sends every frame and its hash every few seconds: this long
// without the next journal packet, it has gone.
inline constexpr uint32_t kQuietHostMs = 3000;
// Journal packets held while one before them is still on its way (bytes, each packet counting
// kHeldPacketBytes besides its records, so that empty ones are bounded too), and for how long.
inline constexpr size_t kMostEarlyBytes = 256 * 1024;
inline constexpr size_t kHeldPacketBytes = 64;
inline constexpr uint32_t kLongestGapMs = 10000;

// Why a session could not start or ended; the screen says it in the player's language.
enum class NetWhy {
  None,
  NoNetwork,    // ENet could not start
  BadAddress,   // detail: what was typed
  UnknownHost,  // detail: the name
  NoAnswer,     // nobody answered at that address and port
  Full,         // the host has no free place
  Crowded,      // the session has as many machines as it may
  Version,      // detail: the host's version
  HostLeft,     // the host went or stopped answering
  Broken,       // the host's stream did not fit (detail: why)
  PortInUse,    // detail: the port (hosting)
  Mismatch,     // this machine's state is not the host's
};

class NetJoin {
 public:
  // `gameVersion`: what this machine runs; the host refuses any other.
  explicit NetJoin(std::string gameVersion) : version_(std::move(gameVersion)) {}
  ~NetJoin();
  NetJoin(const NetJoin&) = delete;
  NetJoin& operator=(const NetJoin&) = delete;

  // Starts connecting to `host` ("name" or "name:port") to play with `localSets` key sets, or
  // with none to watch; false, with why(), when the name cannot be resolved or ENet cannot
  // start.
  bool Connect(const std::string& host, int localSets, uint64_t nowMs);
  // Takes what has arrived, without waiting. Once the session is over, Ended() and why().
  void Receive(uint64_t nowMs);
  // The host's packets in order: Welcome first, then Journal by sequence; Refused ends.
  std::deque<Packet>& Arrived() { return arrived_; }
  // Sends the wishes of this machine's places (in place order) as sampled now; a watcher's
  // keys stay here. `sampleMs`: the host's sample they are read for (host clock), 0 for none;
  // such wishes go out twice, each time with those of the samples before.
  void SendWishes(const std::vector<uint8_t>& bitsPerPlace, uint64_t sampleMs = 0);
  bool Watching() const { return localSets_ == 0; }
  uint8_t Places() const { return places_; }
  bool Ended() const { return ended_; }
  NetWhy why() const { return why_; }
  const std::string& detail() const { return detail_; }
  uint64_t Dropped() const { return dropped_; }
  uint64_t BytesIn() const { return bytesIn_; }
  uint64_t BytesOut() const { return bytesOut_; }
  // ENet's estimate of the round trip to the host, and of how much it varies (ms).
  uint32_t RoundTripMs() const;
  uint32_t RoundTripVarianceMs() const;

 private:
  void End(NetWhy why, const std::string& detail = "");
  void TakeJournal(Packet p, uint64_t nowMs);

  std::string version_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false, welcomed_ = false, ended_ = false;
  uint64_t startMs_ = 0;
  uint64_t lastNewsMs_ = 0;  // the welcome, then each new journal packet
  uint64_t gapSinceMs_ = 0;  // since when journal packets wait for one before them; 0: none
  int localSets_ = 1;
  uint8_t places_ = 0;
  uint32_t nextJournal_ = 0, keySequence_ = 0;
  uint64_t dropped_ = 0, bytesIn_ = 0, bytesOut_ = 0;
  std::deque<Packet> arrived_;
  std::deque<std::pair<uint64_t, std::vector<uint8_t>>> samples_;  // newest first, a few
  std::map<uint32_t, Packet> early_;  // journal packets ahead of one still on its way
  size_t earlyBytes_ = 0;
  NetWhy why_ = NetWhy::None;
  std::string detail_;
};

// Splits "name[:port]"; false when the port is not a number from 1 to 65535.
bool SplitHostPort(const std::string& text, std::string& name, uint16_t& port);

}  // namespace tillo
