#include "net/net_host.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>

#include "frontend/settings_window.h"
#include "journal/state_snapshot.h"

namespace tillo {
namespace {

// ENet's slots: every machine the session may hold and a few more, so that a full session
// can tell the next machines why.
constexpr size_t kMaxPeers = kMostMachines - 1 + kMostPerAddress;
constexpr size_t kMaxEventsPerService = 256;  // a flood cannot hold the window's loop
constexpr int kChannels = 2;                  // 0 reliable and ordered, 1 the keys

std::string Name(const ENetAddress& address) {
  char ip[64] = "?";
  enet_address_get_host_ip(&address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(address.port);
}

}  // namespace

bool RoundOrWinner(const GameState& s) {
  return InRound(s) || s.GameScreen == scrWinner;
}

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
  host_->duplicatePeers = kMostPerAddress;
  host_->intercept = InterceptDiscovery;
  machineName_ = MachineName();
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
        if (Strikes(e.peer->address.host, nowMs) >= kMostStrikes) {
          enet_peer_disconnect_now(e.peer, 0);
          break;
        }
        // Silence is judged here, by the deadlines; ENet's own end must not come first while
        // a lost welcome is made up for (two losses in a row take 3.5 s).
        enet_peer_timeout(e.peer, 0, kFirstKeysMs, kFirstKeysMs);
        // ENet's throttle drops unreliable packets when it sees loss: here those are the
        // copies and keys that make up for loss, so it must never slow down.
        enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        peers_.push_back(Peer{.peer = e.peer,
                              .address = e.peer->address.host,
                              .name = Name(e.peer->address),
                              .windowMs = nowMs,
                              .deadlineMs = nowMs + kHelloMs});
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (!e.peer) {
          if (!answerer_.Answer(host_, *e.packet, About(), nowMs)) ++dropped_;
        } else if (Peer* p = Find(e.peer)) {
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
  EndHandshakesSooner();
  DropLate(nowMs);
  Answer(nowMs);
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
    peer.asked = p->localSets;
    peer.deadlineMs = nowMs + kFirstKeysMs;
    peer.protocol = p->protocol;
    if (p->gameVersion != kVersion || p->protocol != kNetProtocol) {
      news_.push_back({NetNews::RefusedVersion, peer.name, p->gameVersion});
      Refuse(peer, RefuseReason::Version);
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
  if (!p->sampleMs) return;
  NoteEarly(peer, static_cast<int64_t>(p->sampleMs) - static_cast<int64_t>(nowMs), nowMs);
  // Only samples that can still come are kept: a sample number far ahead must not hold a place.
  if (p->sampleMs > nowMs + 2 * kMostLeadMs) return;
  for (size_t i = 0; i < p->wishes.size(); ++i) {
    auto [place, bits] = p->wishes[i];
    keys_.SetSampleWishes(place, p->sampleMs, bits);
    for (const EarlierWishes& e : p->earlier) {
      keys_.SetSampleWishes(place, p->sampleMs - e.beforeMs, e.bits[i]);
    }
  }
}

void NetHost::NoteEarly(Peer& peer, int64_t earlyMs, uint64_t nowMs) {
  constexpr uint64_t kHalfSecondMs = 500;
  if (nowMs >= peer.earlySinceMs + kHalfSecondMs) {
    peer.earlyBefore = nowMs >= peer.earlySinceMs + 2 * kHalfSecondMs ? kNotEarly : peer.earlyNow;
    peer.earlyNow = kNotEarly;
    peer.earlySinceMs = nowMs;
  }
  constexpr int64_t kMost = 2 * kMostLeadMs;
  int32_t early = static_cast<int32_t>(std::clamp<int64_t>(earlyMs, -kMost, kMost));
  peer.earlyNow = std::min(peer.earlyNow, early);
}

// Hellos are answered in the order the machines connected.
void NetHost::Answer(uint64_t nowMs) {
  for (Peer& p : peers_) {
    if (!p.greeted || p.welcomed || p.refused) continue;
    if (Welcomed() >= kMostMachines - 1) {
      news_.push_back({NetNews::RefusedCrowded, p.name, ""});
      Refuse(p, RefuseReason::Crowded);
      continue;
    }
    if (Welcome(p, nowMs)) continue;
    bool mayComeFree = false;
    for (const Peer& holder : peers_)
      mayComeFree = mayComeFree || (holder.places && !holder.anyKeys);
    if (mayComeFree) continue;
    news_.push_back({NetNews::RefusedFull, p.name, ""});
    Refuse(p, RefuseReason::Full);
  }
}

bool NetHost::Welcome(Peer& peer, uint64_t nowMs) {
  uint8_t taken = 0;
  for (const Peer& p : peers_) taken |= p.places;
  int wanted = peer.asked;
  for (int place = localPlaces_; place < kPlaces && wanted > 0; ++place) {
    if (taken & (1 << place)) continue;
    peer.places |= 1 << place;
    --wanted;
  }
  bool watches = peer.asked == 0;
  if (!peer.places && !watches) return false;
  // The machines already here get the records up to now; the new one starts from the state
  // they lead to.
  Send(lastHashMs_);
  SendTo(peer, Packet{.type = PacketType::Welcome,
                      .places = peer.places,
                      .bytes = recorder_.StreamHeader()});
  peer.welcomed = true;
  // A watcher sends nothing: while it acknowledges the journal and keeps up with it, it stays.
  peer.deadlineMs = watches ? UINT64_MAX : nowMs + kFirstKeysMs;
  peer.playing = !RoundOrWinner(game_);
  news_.push_back({watches ? NetNews::Watching : NetNews::Joined, peer.name, ""});
  return true;
}

void NetHost::Refuse(Peer& peer, RefuseReason reason) {
  peer.refused = true;
  SendTo(peer, Packet{.type = PacketType::Refused,
                      .protocol = peer.protocol,
                      .gameVersion = kVersion,
                      .reason = reason});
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

// Connections that never said hello, and machines gone silent or vanished, would hold ENet's
// slots and the places for ever. Those that went before they ever played count against their
// address.
void NetHost::DropLate(uint64_t nowMs) {
  for (size_t i = 0; i < peers_.size();) {
    Peer& p = peers_[i];
    if (nowMs < p.deadlineMs && !Vanished(p.peer) && !Backlogged(p.peer)) {
      ++i;
      continue;
    }
    if (!p.anyKeys && !p.refused) strikes_.emplace_back(p.address, nowMs);
    ENetPeer* late = p.peer;
    enet_peer_disconnect_now(late, 0);
    Leave(late);
  }
}

// A connection whose other end went before it acknowledged ENet's answer to its connect never
// reaches the list of peers; left to ENet, it would hold its slot for 30 s.
void NetHost::EndHandshakesSooner() {
  handshakes_.resize(host_->peerCount);
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    Handshake& h = handshakes_[i];
    if (p.state < ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state >= ENET_PEER_STATE_CONNECTED) {
      h = {};
    } else if (!h.seen || h.connectId != p.connectID) {
      h = {.seen = true, .connectId = p.connectID, .sinceMs = host_->serviceTime};
    } else if (ENET_TIME_DIFFERENCE(host_->serviceTime, h.sinceMs) >= kVanishedMs) {
      enet_peer_reset(&p);
      h = {};
    }
  }
}

bool NetHost::Vanished(const ENetPeer* peer) const {
  return peer->state == ENET_PEER_STATE_CONNECTED &&
         ENET_TIME_DIFFERENCE(host_->serviceTime, peer->lastReceiveTime) >= kVanishedMs;
}

bool Backlogged(ENetPeer* peer) {
  size_t bytes = 0;
  ENetList& waiting = peer->outgoingCommands;
  for (ENetListIterator it = enet_list_begin(&waiting);
       it != enet_list_end(&waiting) && bytes <= kMostBacklogBytes; it = enet_list_next(it)) {
    bytes += reinterpret_cast<const ENetOutgoingCommand*>(it)->fragmentLength;
  }
  return bytes > kMostBacklogBytes;
}

int NetHost::Welcomed() const {
  int n = 0;
  for (const Peer& p : peers_) n += p.welcomed;
  return n;
}

int NetHost::Strikes(uint32_t address, uint64_t nowMs) {
  while (!strikes_.empty() && strikes_.front().second + kStrikeWindowMs <= nowMs) {
    strikes_.pop_front();
  }
  int n = 0;
  for (const auto& [struck, atMs] : strikes_) n += struck == address;
  return n;
}

void NetHost::SendTo(Peer& peer, const Packet& p) {
  std::vector<uint8_t> bytes = Encode(p);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer.peer, 0, packet) != 0) enet_packet_destroy(packet);
  if (p.type != PacketType::Journal) return;
  // A lost datagram of the reliable channel holds up every later one until it is sent again
  // (a round trip and more); an unsequenced copy in a datagram of its own usually gets through
  // meanwhile, and the joiner takes whichever comes first.
  enet_host_flush(host_);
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
    int32_t early = std::min(p.earlyNow, p.earlyBefore);
    SendTo(p, Packet{.type = PacketType::Journal,
                     .sequence = p.sent++,
                     .bytes = records,
                     .hasHash = hash,
                     .hash = hash ? StateHash(game_) : 0,
                     .hasEarly = early != kNotEarly,
                     .keysEarlyMs = early != kNotEarly ? early : 0});
  }
  if (hash) ++hashes_;
  enet_host_flush(host_);
}

FoundGameInfo NetHost::About() const {
  uint8_t taken = 0;
  for (const Peer& p : peers_) taken |= p.places;
  uint8_t free = 0;
  for (int place = localPlaces_; place < kPlaces; ++place) free += !(taken & (1 << place));
  if (Welcomed() >= kMostMachines - 1) free = 0;  // nobody more gets in
  return {.name = machineName_, .freePlaces = free, .version = kVersion, .port = Port()};
}

std::vector<std::string> NetHost::Watchers() const {
  std::vector<std::string> names;
  for (const Peer& p : peers_) {
    if (p.welcomed && p.asked == 0) names.push_back(p.name);
  }
  return names;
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
