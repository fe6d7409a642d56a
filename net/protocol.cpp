/*
 * Turns packets into bytes and back: Encode writes the protocol byte, the type byte and then the
 * type's fields through JournalWriter, and Decode reads them in the same order through
 * JournalReader. Any change to one side's field order must be made on the other too. Decode
 * accepts a packet only when its size fits its direction, its type is known and meant for that
 * side, every field is in range and no byte is left over.
 */
#include "net/protocol.h"

#include <algorithm>

#include "journal/journal_format.h"

namespace tillo {
namespace {

// The longest gameVersion Decode accepts, in Hello and Refused alike.
constexpr size_t kMaxVersionBytes = 16;
// Far beyond any clock a machine reaches (8,900 years of ms), short of overflowing a sum.
constexpr uint64_t kMaxClockMs = uint64_t{1} << 48;
// Decoded keysEarlyMs is clamped to ±60000; a value outside that range fails the comparison at the
// end of Journal decoding, so the packet is rejected.
constexpr int32_t kMaxEarlyMs = 60000;

// The only types whose protocol byte may differ from kNetProtocol.
bool Handshake(PacketType t) {
  return t == PacketType::Hello || t == PacketType::Refused;
}

// Hello and Keys travel from joiner to host; every other type travels from host to joiner.
bool SentToHost(PacketType t) {
  return t == PacketType::Hello || t == PacketType::Keys;
}

}  // namespace

std::vector<uint8_t> Encode(const Packet& p) {
  JournalWriter w;
  // A handshake packet carries the sender's protocol, so a refusal can go out in the protocol of
  // the hello it answers.
  w.U8(Handshake(p.type) ? p.protocol : kNetProtocol);
  w.U8(static_cast<uint8_t>(p.type));
  switch (p.type) {
    case PacketType::Hello:
      w.String(p.gameVersion);
      w.U8(p.localSets);
      break;
    case PacketType::Welcome:
      w.U8(p.places);
      w.Bytes(p.bytes);
      break;
    case PacketType::Refused:
      w.U8(static_cast<uint8_t>(p.reason));
      w.String(p.gameVersion);
      break;
    case PacketType::Keys:
      w.Varint(p.sequence);
      w.Varint(p.sampleMs);
      w.U8(static_cast<uint8_t>(p.wishes.size()));
      for (auto [place, bits] : p.wishes) {
        w.U8(place);
        w.U8(bits);
      }
      w.U8(static_cast<uint8_t>(p.earlier.size()));
      for (const EarlierWishes& e : p.earlier) {
        w.Varint(e.beforeMs);
        // Earlier entries carry no count of their own: Decode reads one byte per entry of
        // `wishes`, so each e.bits must be that long.
        for (uint8_t bits : e.bits) w.U8(bits);
      }
      break;
    case PacketType::Journal:
      w.Varint(p.sequence);
      w.Bytes(p.bytes);
      w.U8(p.hasHash);
      if (p.hasHash) w.U64(p.hash);
      w.U8(p.hasEarly);
      if (p.hasEarly) w.Signed(p.keysEarlyMs);
      break;
  }
  return std::move(w.bytes);
}

std::optional<Packet> Decode(std::span<const uint8_t> bytes, bool toHost) {
  // Checked before anything is read, so an oversized packet costs nothing.
  if (bytes.size() > (toHost ? kMaxToHostBytes : kMaxToJoinerBytes)) return std::nullopt;
  JournalReader r(bytes);
  uint8_t protocol = r.U8();
  Packet p;
  uint8_t type = r.U8();
  if (type < 1 || type > static_cast<uint8_t>(PacketType::Journal)) return std::nullopt;
  p.type = static_cast<PacketType>(type);
  // Protocol 0 is never accepted; another protocol is accepted only for Hello and Refused.
  if (protocol == 0 || (protocol != kNetProtocol && !Handshake(p.type))) return std::nullopt;
  p.protocol = protocol;
  if (SentToHost(p.type) != toHost) return std::nullopt;
  bool ok = true;
  switch (p.type) {
    case PacketType::Hello:
      p.gameVersion = r.String();
      p.localSets = r.U8();
      ok = p.gameVersion.size() <= kMaxVersionBytes && p.localSets <= kPlaces;
      break;
    case PacketType::Welcome: {
      p.places = r.U8();
      std::span<const uint8_t> header = r.Bytes();
      p.bytes.assign(header.begin(), header.end());
      // A bit mask over kPlaces places: with 4 places, values 0..15.
      ok = p.places < (1 << kPlaces);
      break;
    }
    case PacketType::Refused: {
      uint8_t reason = r.U8();
      p.reason = static_cast<RefuseReason>(reason);
      p.gameVersion = r.String();
      ok = reason >= 1 && reason <= static_cast<uint8_t>(RefuseReason::Crowded) &&
           p.gameVersion.size() <= kMaxVersionBytes;
      break;
    }
    case PacketType::Keys: {
      uint64_t sequence = r.Varint();
      // Cast before the range check below, which still tests the full 64-bit value.
      p.sequence = static_cast<uint32_t>(sequence);
      p.sampleMs = r.Varint();
      uint8_t count = r.U8();
      ok = sequence <= UINT32_MAX && p.sampleMs <= kMaxClockMs && count >= 1 && count <= kPlaces;
      for (int i = 0; ok && i < count; ++i) {
        uint8_t place = r.U8(), bits = r.U8();
        ok = place < kPlaces && (bits & ~kWishBits) == 0;
        // Each place may appear only once.
        for (auto [seen, unused] : p.wishes) ok = ok && seen != place;
        p.wishes.emplace_back(place, bits);
      }
      // Not read once something failed, so no further bytes are read after a failure.
      uint8_t samples = ok ? r.U8() : 0;
      // Earlier samples belong to a sample, each further back than the one before.
      ok = ok && samples <= kRepeatedSamples && (samples == 0 || p.sampleMs != 0);
      for (int i = 0; ok && i < samples; ++i) {
        EarlierWishes e{.beforeMs =
                            static_cast<uint32_t>(std::min<uint64_t>(r.Varint(), UINT32_MAX))};
        for (int place = 0; place < count; ++place) e.bits.push_back(r.U8());
        for (uint8_t bits : e.bits) ok = ok && (bits & ~kWishBits) == 0;
        // beforeMs must strictly grow, e.g. 10, 25, 40; the first need only exceed 0.
        uint32_t previous = p.earlier.empty() ? 0 : p.earlier.back().beforeMs;
        ok = ok && e.beforeMs > previous && e.beforeMs <= 2 * kMostLeadMs &&
             e.beforeMs <= p.sampleMs;
        p.earlier.push_back(std::move(e));
      }
      break;
    }
    case PacketType::Journal: {
      uint64_t sequence = r.Varint();
      p.sequence = static_cast<uint32_t>(sequence);
      std::span<const uint8_t> records = r.Bytes();
      p.bytes.assign(records.begin(), records.end());
      uint8_t hasHash = r.U8();
      // Any byte other than 0 or 1 is rejected at the end.
      p.hasHash = hasHash == 1;
      if (p.hasHash) p.hash = r.U64();
      uint8_t hasEarly = r.U8();
      p.hasEarly = hasEarly == 1;
      int64_t early = p.hasEarly ? r.Signed() : 0;
      p.keysEarlyMs = static_cast<int32_t>(std::clamp<int64_t>(early, -kMaxEarlyMs, kMaxEarlyMs));
      // A Journal packet must carry records, a hash or both.
      ok = sequence <= UINT32_MAX && hasHash <= 1 && (p.hasHash || !p.bytes.empty()) &&
           hasEarly <= 1 && early == p.keysEarlyMs;
      break;
    }
  }
  // Trailing bytes mean a packet we did not write.
  if (!ok || !r.ok() || !r.AtEnd()) return std::nullopt;
  return p;
}

}  // namespace tillo
