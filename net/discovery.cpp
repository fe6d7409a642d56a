/*
 * Builds and checks the discovery datagrams, hands them past ENet on a game host's socket, answers
 * queries under a per-address limit, and keeps the joining side's list of games. On the host,
 * InterceptDiscovery turns a datagram starting with either magic into a receive event with no
 * peer, and the caller passes it to QueryAnswerer::Answer, which needs IsQuery and MayAnswer
 * before sending EncodeAnswer back to the sender. On the joiner, GameBrowser::Service must be
 * called repeatedly: it sends queries, drains answers through Take and DecodeAnswer, then forgets
 * games that have stayed silent.
 */
#include "net/discovery.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "net/net_join.h"

namespace tillo {
namespace {

// "Ti" as ENet's first header bytes would name peer 1129: no ENet host of ours has that many,
// so ENet itself would drop these datagrams; they are never one of its own.
constexpr uint8_t kQueryMagic[4] = {'T', 'i', 'l', '?'};
constexpr uint8_t kAnswerMagic[4] = {'T', 'i', 'l', '!'};
constexpr size_t kMagicBytes = 4;
constexpr uint8_t kDiscoveryProtocol = 1;
// Fixed part: 4 magic bytes, protocol, 2 port bytes, free places, version length and name length,
// 10 bytes in all.
constexpr size_t kAnswerFixedBytes = kMagicBytes + 1 + 2 + 1 + 1 + 1;  // + version + name
constexpr size_t kMaxVersionBytes = 16;
constexpr size_t kMostAskers = 64;  // addresses counted at once; a crowd beyond waits a second
constexpr int kMostDatagramsPerService = 64;

// Printable ASCII only, 0x20 to 0x7E.
bool AllPrintable(std::span<const uint8_t> text) {
  return std::all_of(text.begin(), text.end(), [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

bool StartsWith(std::span<const uint8_t> bytes, const uint8_t (&magic)[4]) {
  return bytes.size() >= kMagicBytes && std::memcmp(bytes.data(), magic, kMagicBytes) == 0;
}

}  // namespace

std::vector<uint8_t> EncodeQuery() {
  // 4 magic bytes, the protocol byte, then 43 zero bytes that IsQuery requires.
  std::vector<uint8_t> bytes(kQueryBytes, 0);
  std::memcpy(bytes.data(), kQueryMagic, kMagicBytes);
  bytes[kMagicBytes] = kDiscoveryProtocol;
  return bytes;
}

bool IsQuery(std::span<const uint8_t> bytes) {
  // The padding must be zero: a query is the one datagram we write, not anything that fits.
  return bytes.size() == kQueryBytes && StartsWith(bytes, kQueryMagic) &&
         bytes[kMagicBytes] == kDiscoveryProtocol &&
         std::all_of(bytes.begin() + kMagicBytes + 1, bytes.end(), [](uint8_t b) { return !b; });
}

std::vector<uint8_t> EncodeAnswer(const FoundGameInfo& game) {
  std::string version = game.version.substr(0, kMaxVersionBytes);
  // The name gets what is left of 48 bytes: with a 16-byte version, 48 - 10 - 16 = 22 bytes, so
  // the answer is exactly 48 bytes long.
  std::string name = game.name.substr(0, kQueryBytes - kAnswerFixedBytes - version.size());
  for (char& c : name) {
    // Unprintable name bytes become '?', which DecodeAnswer accepts.
    if (!AllPrintable({reinterpret_cast<const uint8_t*>(&c), 1})) c = '?';
  }
  std::vector<uint8_t> bytes(kAnswerMagic, kAnswerMagic + kMagicBytes);
  bytes.push_back(kDiscoveryProtocol);
  // Port in big-endian order, as DecodeAnswer reads it back.
  bytes.push_back(static_cast<uint8_t>(game.port >> 8));
  bytes.push_back(static_cast<uint8_t>(game.port));
  bytes.push_back(game.freePlaces);
  bytes.push_back(static_cast<uint8_t>(version.size()));
  bytes.insert(bytes.end(), version.begin(), version.end());
  bytes.push_back(static_cast<uint8_t>(name.size()));
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

std::optional<FoundGameInfo> DecodeAnswer(std::span<const uint8_t> bytes) {
  // A whole answer is 10 to 48 bytes.
  if (bytes.size() < kAnswerFixedBytes || bytes.size() > kQueryBytes) return std::nullopt;
  if (!StartsWith(bytes, kAnswerMagic) || bytes[kMagicBytes] != kDiscoveryProtocol) {
    return std::nullopt;
  }
  FoundGameInfo game;
  size_t at = kMagicBytes + 1;
  game.port = static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  game.freePlaces = bytes[at + 2];
  size_t versionBytes = bytes[at + 3];
  at += 4;
  // Each length is checked against what is left before it is used.
  if (versionBytes > kMaxVersionBytes || at + versionBytes + 1 > bytes.size()) return std::nullopt;
  std::span<const uint8_t> version = bytes.subspan(at, versionBytes);
  at += versionBytes;
  size_t nameBytes = bytes[at++];
  // The name must end exactly where the datagram does, so trailing bytes reject it.
  if (at + nameBytes != bytes.size()) return std::nullopt;
  std::span<const uint8_t> name = bytes.subspan(at, nameBytes);
  if (game.port == 0 || game.freePlaces > 4 || version.empty() || !AllPrintable(version) ||
      !AllPrintable(name)) {
    return std::nullopt;
  }
  game.version.assign(version.begin(), version.end());
  game.name.assign(name.begin(), name.end());
  return game;
}

std::string MachineName() {
  char name[256] = {};
  // The buffer is zeroed and one byte is held back, so a cut-off name stays terminated.
  if (gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

int InterceptDiscovery(ENetHost* host, ENetEvent* event) {
  std::span<const uint8_t> bytes{host->receivedData, host->receivedDataLength};
  // Returning 0 leaves the datagram to ENet; 1 takes it. The type is set to none first, so that if
  // no packet can be made, the datagram is swallowed with no event.
  if (!StartsWith(bytes, kQueryMagic) && !StartsWith(bytes, kAnswerMagic)) return 0;
  event->type = ENET_EVENT_TYPE_NONE;
  // ENet's receive buffer bounds the copy (4 KB).
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
  if (!packet) return 1;
  event->type = ENET_EVENT_TYPE_RECEIVE;
  // A null peer is how the receiving loop tells discovery datagrams from ENet traffic.
  event->peer = nullptr;
  event->channelID = 0;
  event->packet = packet;
  return 1;
}

bool QueryAnswerer::Answer(ENetHost* host, const ENetPacket& query, const FoundGameInfo& about,
                           uint64_t nowMs) {
  if (!IsQuery({query.data, query.dataLength})) return false;
  // Limits are per IPv4 address, but the answer goes back to the sender's address and port.
  if (!MayAnswer(host->receivedAddress.host, nowMs)) return false;
  std::vector<uint8_t> answer = EncodeAnswer(about);
  ENetBuffer buffer{.data = answer.data(), .dataLength = answer.size()};
  enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
  return true;
}

bool QueryAnswerer::MayAnswer(uint32_t address, uint64_t nowMs) {
  // When 64 addresses are already tracked, a new one first clears windows a second old or more; if
  // all 64 asked within the last second, it is refused.
  if (!windows_.count(address) && windows_.size() >= kMostAskers) {
    std::erase_if(windows_, [nowMs](const auto& w) { return nowMs >= w.second.startMs + 1000; });
    if (windows_.size() >= kMostAskers) return false;
  }
  Window& w = windows_[address];
  // A fresh entry (no answers) or a window a second old starts over, so with a window started at
  // 5000 the fifth answer before 6000 is refused.
  if (w.answers == 0 || nowMs >= w.startMs + 1000) w = Window{.startMs = nowMs};
  return ++w.answers <= kAnswersPerSecond;
}

GameBrowser::GameBrowser(std::vector<std::string> targets) : targets_(std::move(targets)) {
  // Non-blocking, so recvfrom in Service returns at once when nothing waits; broadcast is allowed
  // for broadcast targets. Without a socket, Service does nothing.
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  if (socket_ >= 0) setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

GameBrowser::~GameBrowser() {
  if (socket_ >= 0) close(socket_);
}

void GameBrowser::Service(uint64_t nowMs) {
  if (socket_ < 0) return;
  // The first call always asks; later ones ask once kAskEveryMs has passed.
  if (!asked_ || nowMs >= askedMs_ + kAskEveryMs) {
    asked_ = true;
    askedMs_ = nowMs;
    std::vector<uint8_t> query = EncodeQuery();
    for (const std::string& target : targets_) {
      std::string name;
      sockaddr_in to{.sin_family = AF_INET};
      // Targets that do not split, or whose host is not a numeric IPv4 address, are skipped.
      if (!SplitHostPort(target, name, to.sin_port) ||
          inet_pton(AF_INET, name.c_str(), &to.sin_addr) != 1) {
        continue;
      }
      to.sin_port = htons(to.sin_port);
      sendto(socket_, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }
  // One byte more than any answer: with MSG_TRUNC an oversized datagram gives a length of at least
  // 49, and the clamped 49 bytes fail DecodeAnswer instead of passing as a cut answer.
  uint8_t buffer[kQueryBytes + 1];
  for (int n = 0; n < kMostDatagramsPerService; ++n) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // MSG_TRUNC: the datagram's whole length, so one too long for the buffer shows as such.
    ssize_t got = recvfrom(socket_, buffer, sizeof buffer, MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&from), &length);
    // Stops when nothing is waiting or on any error.
    if (got < 0) break;
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    Take({buffer, std::min<size_t>(got, sizeof buffer)}, ip, nowMs);
  }
  // A game last heard at 10000 is dropped from 13000 on, together with its time entry.
  std::erase_if(games_, [&](const FoundGameInfo& g) {
    std::string key = g.address + ":" + std::to_string(g.port);
    if (nowMs < heardMs_[key] + kGameGoneMs) return false;
    heardMs_.erase(key);
    return true;
  });
}

void GameBrowser::Take(std::span<const uint8_t> bytes, const std::string& from, uint64_t nowMs) {
  std::optional<FoundGameInfo> game = DecodeAnswer(bytes);
  if (!game) {
    ++dropped_;
    return;
  }
  game->address = from;
  std::string key = from + ":" + std::to_string(game->port);
  auto known = std::find_if(games_.begin(), games_.end(), [&](const FoundGameInfo& g) {
    return g.address == game->address && g.port == game->port;
  });
  // A known game is updated in place; a new one is added only while fewer than 16 are listed.
  if (known != games_.end()) {
    *known = *game;
  } else if (games_.size() < kMostGames) {
    games_.push_back(*game);
  } else {
    ++dropped_;
    return;
  }
  heardMs_[key] = nowMs;
  // Sorted after every accepted answer by name, then address, then port.
  std::sort(games_.begin(), games_.end(), [](const FoundGameInfo& a, const FoundGameInfo& b) {
    return std::tie(a.name, a.address, a.port) < std::tie(b.name, b.address, b.port);
  });
}

}  // namespace tillo
