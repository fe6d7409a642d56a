#include "net/net_join.h"

#include <enet/enet.h>

#include <charconv>

namespace tillo {

bool SplitHostPort(const std::string& text, std::string& name, uint16_t& port) {
  size_t colon = text.rfind(':');
  name = text.substr(0, colon);
  port = kDefaultPort;
  if (colon == std::string::npos) return !name.empty();
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  unsigned value = 0;
  auto [end, err] = std::from_chars(first, last, value);
  if (err != std::errc() || end != last || value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return !name.empty();
}

NetJoin::~NetJoin() {
  if (!host_) return;
  if (peer_ && connected_) {
    enet_peer_disconnect_now(peer_, 0);
    enet_host_flush(host_);
  }
  enet_host_destroy(host_);
  enet_deinitialize();
}

bool NetJoin::Connect(const std::string& host, int localSets, uint64_t nowMs) {
  std::string name;
  uint16_t port = 0;
  if (!SplitHostPort(host, name, port)) {
    why_ = NetWhy::BadAddress;
    detail_ = host;
    return false;
  }
  if (enet_initialize() != 0) {
    why_ = NetWhy::NoNetwork;
    return false;
  }
  host_ = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!host_) {
    enet_deinitialize();
    why_ = NetWhy::NoNetwork;
    return false;
  }
  host_->maximumPacketSize = kMaxToJoinerBytes;
  // Fragments of packets not yet whole: one packet of the largest size, and a little more.
  host_->maximumWaitingData = kMaxToJoinerBytes + kMostEarlyBytes;
  ENetAddress address{};
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    why_ = NetWhy::UnknownHost;
    detail_ = name;
    return false;
  }
  address.port = port;
  peer_ = enet_host_connect(host_, &address, 2, 0);
  if (!peer_) {
    why_ = NetWhy::NoNetwork;
    return false;
  }
  localSets_ = localSets;
  startMs_ = nowMs;
  return true;
}

void NetJoin::End(NetWhy why, const std::string& detail) {
  if (ended_) return;
  ended_ = true;
  why_ = why;
  detail_ = detail;
  if (peer_ && connected_) enet_peer_disconnect_later(peer_, 0);
}

void NetJoin::Receive(uint64_t nowMs) {
  if (!host_ || ended_) return;
  ENetEvent e;
  while (!ended_ && enet_host_service(host_, &e, 0) > 0) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        connected_ = true;
        // ENet's own end must not come before ours: two losses in a row of the hello or its
        // answer take 3.5 s to make up for, while the welcome may take 10 s and the journal's
        // silence ends the session after 3.
        enet_peer_timeout(peer_, 0, kWelcomeMs, kWelcomeMs);
        // Lost key packets are made up for by the next ones; ENet must not drop more.
        enet_peer_throttle_configure(peer_, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        Packet hello{.type = PacketType::Hello,
                     .gameVersion = version_,
                     .localSets = static_cast<uint8_t>(localSets_)};
        std::vector<uint8_t> bytes = Encode(hello);
        enet_peer_send(peer_, 0,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        bytesIn_ += e.packet->dataLength;
        std::optional<Packet> p = Decode({e.packet->data, e.packet->dataLength}, false);
        enet_packet_destroy(e.packet);
        bool expected = p && (p->type == PacketType::Welcome || p->type == PacketType::Refused)
                            ? !welcomed_
                            : p && welcomed_;
        if (!expected) {
          ++dropped_;
          break;
        }
        if (p->type == PacketType::Refused) {
          if (p->reason == RefuseReason::Full) {
            End(NetWhy::Full);
          } else if (p->reason == RefuseReason::Crowded) {
            End(NetWhy::Crowded);
          } else {
            End(NetWhy::Version, p->gameVersion);
          }
          break;
        }
        if (p->type == PacketType::Welcome) {
          welcomed_ = true;
          places_ = p->places;
          lastNewsMs_ = nowMs;
        }
        if (p->type == PacketType::Journal) {
          TakeJournal(std::move(*p), nowMs);
        } else {
          arrived_.push_back(std::move(*p));
        }
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        End(connected_ ? NetWhy::HostLeft : NetWhy::NoAnswer);
        connected_ = false;
        break;
      default:
        break;
    }
  }
  if (!connected_ && nowMs >= startMs_ + kConnectMs) End(NetWhy::NoAnswer);
  if (!welcomed_ && nowMs >= startMs_ + kWelcomeMs) End(NetWhy::NoAnswer);
  if (welcomed_ && nowMs >= lastNewsMs_ + kQuietHostMs) End(NetWhy::HostLeft);
  if (gapSinceMs_ && nowMs >= gapSinceMs_ + kLongestGapMs) {
    End(NetWhy::Broken, "a packet of the journal did not come");
  }
  enet_host_flush(host_);
}

// Each journal packet comes twice, reliably and as a copy that may be lost or come first; they
// are handed on once each, by sequence. Every new one says the host is there, also one that
// must wait for a packet before it: when both copies of a packet are lost, the reliable one
// comes again, and the later packets go on coming meanwhile.
void NetJoin::TakeJournal(Packet p, uint64_t nowMs) {
  if (p.sequence < nextJournal_ || early_.count(p.sequence)) return;  // the other copy
  lastNewsMs_ = nowMs;
  earlyBytes_ += p.bytes.size() + kHeldPacketBytes;
  early_.emplace(p.sequence, std::move(p));
  const uint32_t first = nextJournal_;
  for (auto it = early_.begin(); it != early_.end() && it->first == nextJournal_;) {
    earlyBytes_ -= it->second.bytes.size() + kHeldPacketBytes;
    arrived_.push_back(std::move(it->second));
    it = early_.erase(it);
    ++nextJournal_;
  }
  if (early_.empty()) {
    gapSinceMs_ = 0;
  } else if (!gapSinceMs_ || nextJournal_ != first) {
    gapSinceMs_ = nowMs;
  }
  // The reliable copy of the first is far behind: the link, or the host, is broken.
  if (earlyBytes_ > kMostEarlyBytes) End(NetWhy::Broken, "too much of the journal ahead of a gap");
}

uint32_t NetJoin::RoundTripMs() const {
  return peer_ ? peer_->roundTripTime : 0;
}

uint32_t NetJoin::RoundTripVarianceMs() const {
  return peer_ ? peer_->roundTripTimeVariance : 0;
}

void NetJoin::SendWishes(const std::vector<uint8_t>& bitsPerPlace, uint64_t sampleMs) {
  if (!welcomed_ || ended_ || Watching()) return;
  Packet keys{.type = PacketType::Keys, .sampleMs = sampleMs};
  size_t i = 0;
  for (uint8_t place = 0; place < kPlaces && i < bitsPerPlace.size(); ++place) {
    if (places_ & (1 << place)) keys.wishes.emplace_back(place, bitsPerPlace[i++] & kWishBits);
  }
  if (sampleMs) {
    for (const auto& [earlierMs, bits] : samples_) {
      if (earlierMs < sampleMs && sampleMs - earlierMs <= 2 * kMostLeadMs &&
          bits.size() == keys.wishes.size()) {
        keys.earlier.push_back({static_cast<uint32_t>(sampleMs - earlierMs), bits});
      }
    }
    std::vector<uint8_t> sent;
    for (auto [place, bits] : keys.wishes) sent.push_back(bits);
    samples_.emplace_front(sampleMs, std::move(sent));
    if (samples_.size() > kRepeatedSamples) samples_.pop_back();
  }
  // Lost keys are not sent again: a copy, and the next packets' repeats, make up for them.
  for (int copy = 0; copy < (sampleMs ? 2 : 1); ++copy) {
    keys.sequence = ++keySequence_;
    std::vector<uint8_t> bytes = Encode(keys);
    bytesOut_ += bytes.size();
    enet_peer_send(peer_, 1, enet_packet_create(bytes.data(), bytes.size(), 0));
    // Each copy a datagram of its own.
    enet_host_flush(host_);
  }
}

}  // namespace tillo
