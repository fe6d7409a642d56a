#include "net/protocol.h"

#include "journal/journal_format.h"

namespace tillo {
namespace {

constexpr size_t kMaxVersionBytes = 16;

bool SentToHost(PacketType t) {
  return t == PacketType::Hello || t == PacketType::Keys;
}

}  // namespace

std::vector<uint8_t> Encode(const Packet& p) {
  JournalWriter w;
  w.U8(kNetProtocol);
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
      w.U8(static_cast<uint8_t>(p.wishes.size()));
      for (auto [place, bits] : p.wishes) {
        w.U8(place);
        w.U8(bits);
      }
      break;
    case PacketType::Journal:
      w.Varint(p.sequence);
      w.Bytes(p.bytes);
      w.U8(p.hasHash);
      if (p.hasHash) w.U64(p.hash);
      break;
  }
  return std::move(w.bytes);
}

std::optional<Packet> Decode(std::span<const uint8_t> bytes, bool toHost) {
  if (bytes.size() > (toHost ? kMaxToHostBytes : kMaxToJoinerBytes)) return std::nullopt;
  JournalReader r(bytes);
  if (r.U8() != kNetProtocol) return std::nullopt;
  Packet p;
  uint8_t type = r.U8();
  if (type < 1 || type > static_cast<uint8_t>(PacketType::Journal)) return std::nullopt;
  p.type = static_cast<PacketType>(type);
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
      p.sequence = static_cast<uint32_t>(sequence);
      uint8_t count = r.U8();
      ok = sequence <= UINT32_MAX && count >= 1 && count <= kPlaces;
      for (int i = 0; ok && i < count; ++i) {
        uint8_t place = r.U8(), bits = r.U8();
        ok = place < kPlaces && (bits & ~kWishBits) == 0;
        for (auto [seen, unused] : p.wishes) ok = ok && seen != place;
        p.wishes.emplace_back(place, bits);
      }
      break;
    }
    case PacketType::Journal: {
      uint64_t sequence = r.Varint();
      p.sequence = static_cast<uint32_t>(sequence);
      std::span<const uint8_t> records = r.Bytes();
      p.bytes.assign(records.begin(), records.end());
      uint8_t hasHash = r.U8();
      p.hasHash = hasHash == 1;
      if (p.hasHash) p.hash = r.U64();
      ok = sequence <= UINT32_MAX && hasHash <= 1 && (p.hasHash || !p.bytes.empty());
      break;
    }
  }
  // Trailing bytes mean a packet we did not write.
  if (!ok || !r.ok() || !r.AtEnd()) return std::nullopt;
  return p;
}

}  // namespace tillo
