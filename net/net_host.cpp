#include "net/net_host.h"

#include <enet/enet.h>

#include "frontend/settings_window.h"
#include "journal/state_snapshot.h"

namespace tillo {
namespace {

constexpr size_t kMaxPeers = 8;               // more than can play, so a full game can say so
constexpr size_t kMaxEventsPerService = 256;  // a flood cannot hold the window's loop
constexpr int kChannels = 2;                  // 0 reliable and ordered, 1 the keys

// Keys of joined machines count in a round and on its winner screen.
bool RoundOrWinner(const GameState& s) {
  return InRound(s) || s.GameScreen == scrWinner;
}

std::string Name(const ENetAddress& address) {
  char ip[64] = "?";
  enet_address_get_host_ip(&address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(address.port);
}

}  // namespace

NetHost::~NetHost() {
  if (!host_) return;
  for (Peer& p : peers_) {
    enet_peer_disconnect_now(p.peer, 0);
    for (int place = 0; place < kPlaces; ++place) {
      if (p.places & (1 << place)) keys_.Free(place);
    }
  }
  enet_host_flush(host_);
  enet_host_destroy(host_);
  enet_deinitialize();
}

bool NetHost::Listen(uint16_t port, int localPlaces) {
  if (enet_initialize() != 0) return false;
  localPlaces_ = localPlaces;
  ENetAddress address{ENET_HOST_ANY, port};
  host_ = enet_host_create(&address, kMaxPeers, kChannels, 0, 0);
  if (!host_) {
    enet_deinitialize();
    return false;
  }
  host_->maximumPacketSize = kMaxToJoinerBytes;
  host_->maximumWaitingData = 64 * 1024;
  keys_.SetLocalPlaces(localPlaces);
  return true;
}

uint16_t NetHost::Port() const {
  ENetAddress address{};
  if (!host_ || enet_socket_get_address(host_->socket, &address) != 0) return 0;
  return address.port;
}

NetHost::Peer* NetHost::Find(ENetPeer* peer) {
  for (Peer& p : peers_) {
    if (p.peer == peer) return &p;
  }
  return nullptr;
}

void NetHost::Receive(uint64_t nowMs) {
  if (!host_) return;
  ENetEvent e;
  for (size_t n = 0; n < kMaxEventsPerService && enet_host_service(host_, &e, 0) > 0; ++n) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        // Silence is judged here, by the deadlines; ENet's own end must not come first while
        // a lost welcome is made up for (two losses in a row take 3.5 s).
        enet_peer_timeout(e.peer, 0, kFirstKeysMs, kFirstKeysMs);
        // ENet's throttle drops unreliable packets when it sees loss: here those are the
        // copies and keys that make up for loss, so it must never slow down.
        enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        peers_.push_back(Peer{.peer = e.peer,
                              .name = Name(e.peer->address),
                              .windowMs = nowMs,
                              .deadlineMs = nowMs + kHelloMs});
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (Peer* p = Find(e.peer)) {
          Handle(*p, *e.packet, nowMs);
        } else {
          ++dropped_;
        }
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        Leave(e.peer);
        break;
      default:
        break;
    }
  }
  DropLate(nowMs);
  // A machine that joined during a round plays from the next one (a CPU player the host chose
  // for its place plays on until then).
  if (!RoundOrWinner(game_)) {
    for (Peer& p : peers_) {
      p.playing = p.welcomed;
      for (int place = 0; place < kPlaces; ++place) {
        if (p.playing && (p.places & (1 << place))) keys_.Hold(place);
      }
    }
  }
}

void NetHost::Handle(Peer& peer, const ENetPacket& packet, uint64_t nowMs) {
  if (nowMs >= peer.windowMs + 1000) {
    peer.windowMs = nowMs;
    peer.inWindow = 0;
  }
  std::optional<Packet> p;
  if (++peer.inWindow <= kMaxPacketsPerSecond) p = Decode({packet.data, packet.dataLength}, true);
  if (!p) {
    ++dropped_;
    return;
  }
  if (p->type == PacketType::Hello && !peer.greeted) {
    peer.greeted = true;
    peer.deadlineMs = nowMs + kFirstKeysMs;
    if (p->gameVersion != kVersion) {
      news_.push_back({NetNews::RefusedVersion, peer.name, p->gameVersion});
      Refuse(peer, RefuseReason::Version);
    } else {
      Welcome(peer, p->localSets);
    }
    return;
  }
  bool fresh = p->type == PacketType::Keys && peer.welcomed &&
               (!peer.anyKeys || p->sequence > peer.lastKeys);
  for (auto [place, bits] : p->wishes) fresh = fresh && (peer.places & (1 << place));
  if (!fresh) {
    ++dropped_;
    return;
  }
  peer.anyKeys = true;
  peer.lastKeys = p->sequence;
  peer.deadlineMs = nowMs + kSilentPeerMs;
  if (!peer.playing) return;
  for (auto [place, bits] : p->wishes) keys_.SetWishes(place, bits);
}

void NetHost::Welcome(Peer& peer, int localSets) {
  uint8_t taken = 0;
  for (const Peer& p : peers_) taken |= p.places;
  for (int place = localPlaces_; place < kPlaces && localSets > 0; ++place) {
    if (taken & (1 << place)) continue;
    peer.places |= 1 << place;
    --localSets;
  }
  if (!peer.places) {
    news_.push_back({NetNews::RefusedFull, peer.name, ""});
    Refuse(peer, RefuseReason::Full);
    return;
  }
  // The machines already here get the records up to now; the new one starts from the state
  // they lead to.
  Send(lastHashMs_);
  SendTo(peer, Packet{.type = PacketType::Welcome,
                      .places = peer.places,
                      .bytes = recorder_.StreamHeader()});
  peer.welcomed = true;
  peer.playing = !RoundOrWinner(game_);
  news_.push_back({NetNews::Joined, peer.name, ""});
}

void NetHost::Refuse(Peer& peer, RefuseReason reason) {
  SendTo(peer, Packet{.type = PacketType::Refused, .gameVersion = kVersion, .reason = reason});
  enet_peer_disconnect_later(peer.peer, 0);
}

void NetHost::Leave(ENetPeer* enetPeer) {
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    if (it->peer != enetPeer) continue;
    for (int place = 0; place < kPlaces; ++place) {
      if (it->places & (1 << place)) keys_.Free(place);
    }
    if (it->welcomed) news_.push_back({NetNews::Left, it->name, ""});
    peers_.erase(it);
    return;
  }
}

// Connections that never said hello, and machines gone silent, would hold ENet's slots and
// the places for ever.
void NetHost::DropLate(uint64_t nowMs) {
  for (size_t i = 0; i < peers_.size();) {
    if (nowMs < peers_[i].deadlineMs) {
      ++i;
      continue;
    }
    ENetPeer* late = peers_[i].peer;
    enet_peer_disconnect_now(late, 0);
    Leave(late);
  }
}

void NetHost::SendTo(Peer& peer, const Packet& p) {
  std::vector<uint8_t> bytes = Encode(p);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer.peer, 0, packet) != 0) enet_packet_destroy(packet);
  if (p.type != PacketType::Journal) return;
  // A lost datagram of the reliable channel holds up every later one until it is sent again
  // (a round trip and more); an unsequenced copy alongside usually gets through meanwhile, and
  // the joiner takes whichever comes first.
  packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_UNSEQUENCED);
  if (enet_peer_send(peer.peer, 1, packet) != 0) enet_packet_destroy(packet);
}

void NetHost::Send(uint64_t nowMs) {
  if (!host_) return;
  std::vector<uint8_t> records = recorder_.TakeStream();
  bool hash = nowMs >= lastHashMs_ + kHashEveryMs;
  if (hash) lastHashMs_ = nowMs;
  for (Peer& p : peers_) {
    if (!p.welcomed || (records.empty() && !hash)) continue;
    SendTo(p, Packet{.type = PacketType::Journal,
                     .sequence = p.sent++,
                     .bytes = records,
                     .hasHash = hash,
                     .hash = hash ? StateHash(game_) : 0});
  }
  if (hash) ++hashes_;
  enet_host_flush(host_);
}

std::array<std::string, kPlaces> NetHost::Holders() const {
  std::array<std::string, kPlaces> holders;
  for (const Peer& p : peers_) {
    for (int place = 0; place < kPlaces; ++place) {
      if (p.places & (1 << place)) holders[place] = p.name;
    }
  }
  return holders;
}

}  // namespace tillo
