// What machines of one session say to each other, and the checks every packet passes before it
// is used. No ENet here: packets are plain bytes, so the checks can be tested on their own.
// Every packet: protocol byte, type byte, then the type's fields (journal varints and strings).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tillo {

inline constexpr uint8_t kNetProtocol = 1;
inline constexpr uint16_t kDefaultPort = 24860;
inline constexpr int kPlaces = 4;
// Machines in one session, the host's included, players and watchers alike.
inline constexpr int kMostMachines = 8;
inline constexpr uint8_t kWishBits = 0x1F;  // left, right, up, down, bomb: bits 0..4

enum class PacketType : uint8_t {
  Hello = 1,    // joiner: its game version and how many key sets play there (0: it watches)
  Welcome = 2,  // host: the places given (none: it watches), then a journal header with the
                // state now
  Refused = 3,  // host: why the joiner cannot play
  Keys = 4,     // joiner: the wishes of its places at its latest sample
  Journal = 5,  // host: the records of the events since the last packet, now and then the
                // state's hash after them
};

// Full: no place free for a player; Crowded: kMostMachines are in the session already.
enum class RefuseReason : uint8_t { Version = 1, Full = 2, Crowded = 3 };

struct Packet {
  PacketType type = PacketType::Hello;
  std::string gameVersion;  // Hello, Refused
  uint8_t localSets = 0;    // Hello: 1..4, or 0 to watch
  uint8_t places = 0;       // Welcome: bit p set for each place given
  RefuseReason reason = RefuseReason::Version;
  uint32_t sequence = 0;                            // Keys, Journal
  std::vector<std::pair<uint8_t, uint8_t>> wishes;  // Keys: (place, wish bits)
  std::vector<uint8_t> bytes;                       // Welcome: header; Journal: records
  bool hasHash = false;                             // Journal
  uint64_t hash = 0;                                // Journal: the state after the records
};

// The largest packet of each direction a machine accepts; anything larger is dropped unread.
inline constexpr size_t kMaxToHostBytes = 64;
inline constexpr size_t kMaxToJoinerBytes = 1 << 20;

std::vector<uint8_t> Encode(const Packet& p);
// The packet, if `bytes` is one of ours, whole, and every field in its range; else nothing.
// `toHost`: which side reads it (each side accepts only the types sent to it).
std::optional<Packet> Decode(std::span<const uint8_t> bytes, bool toHost);

}  // namespace tillo
