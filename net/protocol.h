// What machines of one session say to each other, and the checks every packet passes before it
// is used. No ENet here: packets are plain bytes, so the checks can be tested on their own.
// Every packet: protocol byte, type byte, then the type's fields (journal varints and strings).
// Hello and Refused keep their layout in every protocol, so that machines of different versions
// can still tell each other which versions they run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tillo {

// 2: keys name the host's sample they are for and repeat the samples before it; the host says
// how early each machine's keys arrive.
inline constexpr uint8_t kNetProtocol = 2;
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
  Keys = 4,     // joiner: the wishes of its places at its latest samples
  Journal = 5,  // host: the records of the events since the last packet, now and then the
                // state's hash after them
};

// Full: no place free for a player; Crowded: kMostMachines are in the session already.
enum class RefuseReason : uint8_t { Version = 1, Full = 2, Crowded = 3 };

// A joined machine runs its figures ahead of the host; its keys name the host's sample they
// are meant for, so they can wait there for it. Samples further ahead than this are not kept.
inline constexpr uint32_t kMostLeadMs = 400;
// Keys packets repeat this many samples before the newest: one lost packet costs nothing.
inline constexpr size_t kRepeatedSamples = 3;

// The wishes of one earlier sample, in the order of the packet's places.
struct EarlierWishes {
  uint32_t beforeMs = 0;  // how long before the newest sample (ms, 1 .. kMostLeadMs * 2)
  std::vector<uint8_t> bits;
  bool operator==(const EarlierWishes&) const = default;
};

struct Packet {
  PacketType type = PacketType::Hello;
  // Hello, Refused: the protocol of the machine that sent the hello (a refusal goes out in it).
  uint8_t protocol = kNetProtocol;
  std::string gameVersion;  // Hello, Refused
  uint8_t localSets = 0;    // Hello: 1..4, or 0 to watch
  uint8_t places = 0;       // Welcome: bit p set for each place given
  RefuseReason reason = RefuseReason::Version;
  uint32_t sequence = 0;                            // Keys, Journal
  std::vector<std::pair<uint8_t, uint8_t>> wishes;  // Keys: (place, wish bits)
  // Keys: the host's clock (ms) at the sample `wishes` are for; 0: not meant for one sample
  // (the newest wishes, as read between rounds).
  uint64_t sampleMs = 0;
  std::vector<EarlierWishes> earlier;  // Keys: up to kRepeatedSamples, newest first
  std::vector<uint8_t> bytes;          // Welcome: header; Journal: records
  bool hasHash = false;                // Journal
  uint64_t hash = 0;                   // Journal: the state after the records
  // Journal: how early this machine's keys reached the host's samples lately, at the least
  // (ms; negative: too late), when it sent any for a sample.
  bool hasEarly = false;
  int32_t keysEarlyMs = 0;
};

// The largest packet of each direction a machine accepts; anything larger is dropped unread.
inline constexpr size_t kMaxToHostBytes = 64;
inline constexpr size_t kMaxToJoinerBytes = 1 << 20;

std::vector<uint8_t> Encode(const Packet& p);
// The packet, if `bytes` is one of ours, whole, and every field in its range; else nothing.
// `toHost`: which side reads it (each side accepts only the types sent to it).
std::optional<Packet> Decode(std::span<const uint8_t> bytes, bool toHost);

}  // namespace tillo
