// Games found without an address: a machine about to join asks the local network who hosts, and
// every host answers on its own game port, beside ENet, with its name, free places, version and
// port. Query and answer are plain datagrams, checked like every packet before use. A host never
// answers with more bytes than it was sent, and each asking address a few times a second at
// most, so a forged sender cannot turn it on someone else.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetPacket ENetPacket;

namespace tillo {

inline constexpr size_t kQueryBytes = 48;    // every query is exactly this long, zero-padded
inline constexpr int kAnswersPerSecond = 4;  // to one asking address
inline constexpr uint32_t kAskEveryMs = 1000;
inline constexpr uint32_t kGameGoneMs = 3000;  // a game this long without an answer has gone
inline constexpr size_t kMostGames = 16;       // a list longer than this would not be read

struct FoundGameInfo {
  std::string name;  // the host machine's name, cut to fit the answer
  uint8_t freePlaces = 0;
  std::string version;
  uint16_t port = 0;
  std::string address;  // where the answer came from (not in the answer)
};

std::vector<uint8_t> EncodeQuery();
bool IsQuery(std::span<const uint8_t> bytes);
// The answer for `game`, its name cut so that it is never longer than a query.
std::vector<uint8_t> EncodeAnswer(const FoundGameInfo& game);
// The game, if `bytes` is an answer, whole, and every field in its range; else nothing.
std::optional<FoundGameInfo> DecodeAnswer(std::span<const uint8_t> bytes);
// This machine's name for the answers (its host name).
std::string MachineName();

// ENet's hook for a host's socket: a datagram that starts like one of ours is handed to the
// caller of enet_host_service as a received packet of no peer, the rest go to ENet.
int InterceptDiscovery(ENetHost* host, ENetEvent* event);

// The host's side: answers queries, counted per asking address.
class QueryAnswerer {
 public:
  // Answers `query`, just received on `host`'s socket, with `about`; false when it was no query
  // or its sender has had its answers this second.
  bool Answer(ENetHost* host, const ENetPacket& query, const FoundGameInfo& about, uint64_t nowMs);

 private:
  struct Window {
    uint64_t startMs = 0;
    int answers = 0;
  };
  bool MayAnswer(uint32_t address, uint64_t nowMs);
  std::map<uint32_t, Window> windows_;  // by IPv4 address: one sender, whatever its ports
};

// The joining side: its own socket, a query every second to the places asked, the games that
// answered lately.
class GameBrowser {
 public:
  // `targets`: "address:port" to ask, e.g. the local network's broadcast address and a port.
  explicit GameBrowser(std::vector<std::string> targets);
  ~GameBrowser();
  GameBrowser(const GameBrowser&) = delete;
  GameBrowser& operator=(const GameBrowser&) = delete;

  // Asks again once a second has passed, takes the answers come meanwhile, forgets the silent.
  void Service(uint64_t nowMs);
  // By name then address; at most kMostGames.
  const std::vector<FoundGameInfo>& Games() const { return games_; }
  uint64_t Dropped() const { return dropped_; }

 private:
  void Take(std::span<const uint8_t> bytes, const std::string& from, uint64_t nowMs);

  std::vector<std::string> targets_;
  int socket_ = -1;
  uint64_t askedMs_ = 0;
  bool asked_ = false;
  std::vector<FoundGameInfo> games_;
  std::map<std::string, uint64_t> heardMs_;  // by "address:port"
  uint64_t dropped_ = 0;
};

}  // namespace tillo
