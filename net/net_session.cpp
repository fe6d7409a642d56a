#include "net/net_session.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/frame.h"
#include "core/startup.h"
#include "frontend/options_file.h"
#include "frontend/settings_file.h"
#include "frontend/settings_window.h"
#include "frontend/sound_cues.h"
#include "frontend/text_table.h"
#include "journal/state_snapshot.h"
#include "play/input.h"

namespace tillo {
namespace {

// The joined machine's window takes the host's records this often (ms): the sooner a step is
// replayed, the sooner the player sees it.
constexpr uint32_t kServiceMs = 10;
constexpr uint64_t kKeepLeadEveryMs = 500;  // the host's figure changes each half second
constexpr uint64_t kNewsMs = 4000;
// px: news at the foot of the screen, the places inside the round set-up's panel
constexpr int kNewsLeft = 8, kNewsTop = 440;
constexpr int kPlacesLeft = 112, kPlacesTop = 300;
constexpr size_t kHolderChars = 8;  // a machine's name under its figure, 32 px apart
const char* const kModeNames[] = {"local", "host", "join", "watch"};

// The row's lines of tillo.ini as a first run has them; a row left so writes none.
OptionValues RowDefaults() {
  return {{"network", kModeNames[kNetLocal]},
          {"port", std::to_string(kDefaultPort)},
          {"address", ""},
          {"keysets", "1"}};
}

std::string Said(NetWhy why, const std::string& detail, bool german) {
  switch (why) {
    case NetWhy::None:
      return "";
    case NetWhy::NoNetwork:
      return german ? "Das Netzwerk steht nicht zur Verfügung." : "The network is not available.";
    case NetWhy::BadAddress:
      return german ? "\"" + detail + "\" ist keine Adresse (Name oder Name:Port)."
                    : "\"" + detail + "\" is not an address (name or name:port).";
    case NetWhy::UnknownHost:
      return german ? "Rechner \"" + detail + "\" unbekannt." : "Unknown host \"" + detail + "\".";
    case NetWhy::NoAnswer:
      return german ? "Keine Antwort vom Host." : "The host does not answer.";
    case NetWhy::Full:
      return german ? "Das Spiel ist voll." : "The game is full.";
    case NetWhy::Crowded:
      static_assert(kMostMachines == 8, "the texts name the number");
      return std::string(Text(german, WatchText::Crowded));
    case NetWhy::Version:
      return german ? "Der Host hat Tillo " + detail + ", hier läuft Tillo " + kVersion + "."
                    : "The host runs Tillo " + detail + ", this is Tillo " + kVersion + ".";
    case NetWhy::HostLeft:
      return german ? "Der Host hat das Spiel verlassen." : "The host has left.";
    case NetWhy::Broken:
      return german ? "Die Verbindung zum Host ist gestört: " + detail
                    : "The link to the host is broken: " + detail;
    case NetWhy::PortInUse:
      return german ? "Port " + detail + " ist belegt." : "Port " + detail + " is in use.";
    case NetWhy::Mismatch:
      return german ? "Der Spielstand weicht vom Host ab; die Sitzung ist beendet."
                    : "This game's state differs from the host's; the session has ended.";
  }
  return "";
}

std::string Told(const NetNews& n, bool german) {
  switch (n.kind) {
    case NetNews::Joined:
      return n.machine + (german ? " spielt mit." : " joined.");
    case NetNews::Watching:
      return n.machine + std::string(Text(german, WatchText::Watches));
    case NetNews::Left:
      return n.machine + (german ? " ist gegangen." : " left.");
    case NetNews::RefusedVersion:
      return n.machine + (german ? " abgewiesen: Tillo " : " refused: Tillo ") + n.detail;
    case NetNews::RefusedFull:
      return n.machine +
             (german ? " abgewiesen: das Spiel ist voll." : " refused: the game is full.");
    case NetNews::RefusedCrowded:
      return n.machine + std::string(Text(german, WatchText::RefusedCrowded));
  }
  return "";
}

template <size_t N>
void Put(std::array<char, N>& field, const std::string& text) {
  field = {};
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

bool ParsePort(const char* text, uint16_t& port) {
  unsigned value = 0;
  const char* end = text + std::strlen(text);
  auto [at, err] = std::from_chars(text, end, value);
  if (err != std::errc() || at != end || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

std::string FoundLabel(const FoundGameInfo& g, bool german) {
  std::string label = g.name + " (" + g.address + ":" + std::to_string(g.port) + "), " +
                      std::to_string(g.freePlaces) + (german ? " frei" : " free");
  if (g.version != kVersion) label += (german ? ", Version " : ", version ") + g.version;
  return label;
}

// The watchers' names on one line of the round set-up: the first few, then how many more.
std::string WatchersLine(const std::vector<std::string>& names, bool german) {
  constexpr size_t kNamed = 3;
  std::string line(Text(german, WatchText::Watchers));
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) line += (i ? ", " : "") + names[i];
  if (names.size() > kNamed) line += " +" + std::to_string(names.size() - kNamed);
  return line;
}

std::string PlayerName(int place, bool german) {
  return (german ? "Spieler " : "Player ") + std::to_string(place + 1);
}

}  // namespace

NetSession::NetSession(Platform& real, NetOverlay& overlay, NetKeyboard& keys, Recorder& recorder,
                       Game& game, FormEvents& next)
    : real_(real), overlay_(overlay), keys_(keys), recorder_(recorder), game_(game) {
  Attach(next);
  keys_.Attach(game_);
  Put(row_.PortText, std::to_string(kDefaultPort));
  Caption();
}

NetSession::~NetSession() {
  if (sounds_) CloseSounds(replay_->game());
}

void NetSession::Caption() {
  bool de = German();
  row_.Label = de ? "Netzwerk" : "Network";
  row_.Local = de ? "Lokal" : "Local";
  row_.Host = de ? "Leiten" : "Host";
  row_.Join = de ? "Beitreten" : "Join";
  row_.Watch = Text(de, WatchText::Watch);
  row_.Port = "Port";
  row_.Sets = de ? "Tastensätze hier" : "Key sets here";
  row_.Games = de ? "Spiele im Netzwerk" : "Games on the network";
  row_.NoGames = de ? "Keins gefunden" : "None found";
}

void NetSession::LoadRow(const std::string& folder) {
  optionsFolder_ = folder;
  Options o = LoadOptions(folder);
  const OptionValues defaults = RowDefaults();
  std::string mode = o.Get("network", defaults.at("network"));
  for (int m = 0; m < std::ssize(kModeNames); ++m) {
    if (mode == kModeNames[m]) row_.Mode = m;
  }
  Put(row_.PortText, o.Get("port", defaults.at("port")));
  Put(row_.AddressText, o.Get("address", defaults.at("address")));
  int sets = std::atoi(o.Get("keysets", defaults.at("keysets")).c_str());
  row_.LocalSets = sets >= 1 && sets <= kPlaces ? sets : 1;
  Caption();
}

void NetSession::SaveRow() {
  UpdateOptions(optionsFolder_,
                {{"network", kModeNames[row_.Mode]},
                 {"port", row_.PortText.data()},
                 {"address", row_.AddressText.data()},
                 {"keysets", std::to_string(row_.LocalSets)}},
                RowDefaults());
}

void NetSession::Preset(NetMode mode, const std::string& text) {
  row_.Mode = mode;
  if (mode == kNetHost) Put(row_.PortText, text.empty() ? std::to_string(kDefaultPort) : text);
  if (mode == kNetJoin || mode == kNetWatch) Put(row_.AddressText, text);
}

NetworkRow* NetSession::Network() {
  return game_.GameScreen == scrSettings && !replay_ ? &row_ : nullptr;
}

void NetSession::OnTimer(TimerId id) {
  if (join_) {
    JoinTick(id);
    return;
  }
  if (!host_) {
    Browse(real_.form.NowMs());
    next().OnTimer(id);
    return;
  }
  uint64_t now = real_.form.NowMs();
  host_->Receive(now);
  if (id == TimerId::SchrittTimer) {
    // A joined machine running ahead may have sent the keys of later samples already: this
    // sample reads those meant for it. Its time on the sampler's grid (the tick may come late),
    // as the joined machine's copy of the timers has it.
    const Timers::Timer& sampler = real_.form.timers().Get(id);
    keys_.BeginSample(sampler.dueMs - sampler.intervalMs);
  }
  next().OnTimer(id);
  if (id == TimerId::SchrittTimer) keys_.SampleDone();
  // One packet a frame: the other ticks' records ride with the next frame's (at most 40 ms).
  if (id == TimerId::FrameTimer) host_->Send(now);
  HostNews(now);
}

void NetSession::OnKeyDown(uint16_t virtualKey) {
  if (join_) {
    // A joined machine shows the host's game; Escape is its way out, also while it connects.
    // A key going down is sampled at once besides the regular samples: it reaches the host's
    // next sample sooner.
    if (virtualKey == VK_ESCAPE) return Leave(NetWhy::None);
    if (!replay_) return next().OnKeyDown(virtualKey);
    if (IsMuteKey(game_, virtualKey)) {
      muted_ = !muted_;
      SetVolumes(real_.sound, OwnLoudness(), true);
    }
    if (!predicting_) SendSample();
    return;
  }
  // A replay here would stop the host's game for every machine.
  if (host_ && virtualKey == 119 /* F8 */) return;
  next().OnKeyDown(virtualKey);
  if (host_) host_->Send(real_.form.NowMs());
}

void NetSession::OnMouseDown(MouseButton button, int x, int y) {
  if (replay_) return;
  next().OnMouseDown(button, x, y);
  if (host_) host_->Send(real_.form.NowMs());
}

void NetSession::OnComboBox1Select(int index) {
  next().OnComboBox1Select(index);
  Caption();
}

void NetSession::OnButtonClick(int button) {
  if (join_) return;  // connecting: the row and the start button wait
  if (button != 1 || game_.GameScreen != scrSettings) {
    next().OnButtonClick(button);
    return;
  }
  SaveRow();
  row_.Message.clear();
  if (row_.Mode == kNetHost) {
    StartHost();
  } else if (row_.Mode == kNetJoin || row_.Mode == kNetWatch) {
    StartJoin();
  } else {
    next().OnButtonClick(button);
  }
}

void NetSession::StartHost() {
  uint16_t port = 0;
  if (!ParsePort(row_.PortText.data(), port)) {
    row_.Message = Said(NetWhy::BadAddress, row_.PortText.data(), German());
    return;
  }
  host_ = std::make_unique<NetHost>(recorder_, keys_, game_);
  if (!host_->Listen(port, row_.LocalSets)) {
    host_.reset();
    row_.Message = Said(NetWhy::PortInUse, std::to_string(port), German());
    return;
  }
  recorder_.StartStream();
  next().OnButtonClick(1);
}

void NetSession::StartJoin() {
  browser_.reset();
  join_ = std::make_unique<NetJoin>(kVersion);
  int sets = row_.Mode == kNetWatch ? 0 : row_.LocalSets;
  if (!join_->Connect(row_.AddressText.data(), sets, real_.form.NowMs())) {
    row_.Message = Said(join_->why(), join_->detail(), German());
    join_.reset();
    return;
  }
  // The start button keeps the keys just captured, as it does without a network.
  SaveSettings(game_);
  row_.Enabled = false;
  row_.Message = German() ? "Verbinde ..." : "Connecting ...";
  Timers& t = real_.form.timers();
  frameMs_ = t.Get(TimerId::FrameTimer).intervalMs;
  t.SetInterval(TimerId::FrameTimer, kServiceMs);
  t.SetEnabled(TimerId::FrameTimer, true, real_.form.NowMs());
}

// The joined machine's window: its own samples go out, the host's records come in and are
// replayed, each hash is checked.
void NetSession::JoinTick(TimerId id) {
  uint64_t now = real_.form.NowMs();
  // While the round is predicted, its samples send the keys.
  if (id == TimerId::SchrittTimer && !predicting_) SendSample();
  join_->Receive(now);
  std::deque<Packet>& arrived = join_->Arrived();
  bool confirmed = false;
  while (join_ && !arrived.empty()) {
    Packet p = std::move(arrived.front());
    arrived.pop_front();
    if (p.type == PacketType::Welcome) {
      if (!StartReplay(p.bytes)) return;
      confirmed = true;
    } else if (p.type == PacketType::Journal) {
      gate_->HoldEffects(replay_.get(), prediction_->playedMs());
      if (!replay_->Feed(p.bytes, [this] { AfterConfirmedEvent(); })) {
        return Leave(NetWhy::Broken, replay_->error());
      }
      if (p.hasHash && StateHash(replay_->game()) != p.hash) return Leave(NetWhy::Mismatch);
      hashChecks_ += p.hasHash;
      if (p.hasEarly) KeepLead(p.keysEarlyMs, now);
      confirmed = true;
    }
  }
  if (join_->Ended()) return Leave(join_->why(), join_->detail());
  if (replay_) Predict(now, confirmed);
  JoinNews();
}

void NetSession::AfterConfirmedEvent() {
  const Game& g = replay_->game();
  if (!RoundOrWinner(g)) placesPlay_ = true;
  std::optional<TimerId> tick = replay_->LastTick();
  if (!tick) return;
  if ((*tick == TimerId::FrameTimer || *tick == TimerId::BombenTimer) &&
      replay_->NowMs() <= prediction_->playedMs()) {
    heldCues_.insert(heldCues_.end(), g.cues.sounds.begin(), g.cues.sounds.end());
  }
  if (*tick == TimerId::SchrittTimer && InRound(g)) {
    for (int p = 0; p < kPlaces; ++p) {
      const TPlayer& player = g.Players[p];
      bool wishes[kKeysPerPlayer] = {player.WantLeft, player.WantRight, player.WantUp,
                                     player.WantDown, player.WantBomb};
      uint8_t bits = 0;
      for (int k = 0; k < kKeysPerPlayer; ++k) bits |= wishes[k] << k;
      prediction_->Seen(p, bits);
    }
  }
}

void NetSession::Predict(uint64_t nowMs, bool confirmed) {
  const Game& c = replay_->game();
  uint64_t confirmedMs = replay_->NowMs();
  if (confirmed) {
    prediction_->Confirm(c, replay_->timers(), confirmedMs, heldCues_);
    heldCues_.clear();
  }
  auto play = [this](const SoundCue& cue) { PlayCue(hostCues_, cue); };
  // A watcher has no figure of its own to answer sooner, nor has a machine whose keys the host
  // does not take yet: it shows the host's picture, which no late key of another machine can
  // correct.
  predicting_ = InRound(c) && !join_->Watching() && placesPlay_;
  if (!predicting_) {
    // Sounds a confirmed state added late still play, the round's last ones too.
    prediction_->RunTo(prediction_->nowMs(), nullptr, play);
    gate_->Close(false);
    return;
  }
  if (!leadSet_) {
    // The host's clock here now is the confirmed state's plus half a round trip at most; the
    // keys take another half to get there, and wait up to a window's service here.
    leadMs_ = static_cast<int64_t>(confirmedMs) - static_cast<int64_t>(nowMs) +
              join_->RoundTripMs() + kServiceMs + JitterRoomMs();
    leadSet_ = true;
  }
  aheadMs_ = std::max(
      {aheadMs_, confirmedMs, static_cast<uint64_t>(std::max<int64_t>(0, nowMs + leadMs_))});
  // Past the bound the run stops there, so the work stays bounded; the keys of the samples
  // beyond are read and sent all the same, or they would come late and the lead grow further.
  uint64_t until = std::min(aheadMs_, confirmedMs + kMostLeadMs);
  // A sample the run reaches well after its time (as when a round's prediction starts) is past
  // on the host too: its wishes go out as the latest, not for that sample, so that they do not
  // count as late and push the lead.
  auto readOwn = [this](uint64_t sampleMs) {
    std::vector<uint8_t> wishes = ReadOwnWishes();
    join_->SendWishes(wishes, sampleMs + 2 * kServiceMs >= aheadMs_ ? sampleMs : 0);
    return wishes;
  };
  bool framed = prediction_->RunTo(until, readOwn, play);
  prediction_->ReadAhead(aheadMs_, readOwn);
  predicting_ = aheadMs_ <= confirmedMs + kMostLeadMs;
  gate_->Close(predicting_);
  if (predicting_ && framed) {
    Screen screen{overlay_, real_.images, real_.canvas};
    DrawFrame(prediction_->state(), screen, prediction_->lastFrameCues());
  }
}

// The host says how early the keys came, at the least over the last second, at most each half
// second (what it says lags a round trip and its second behind). It takes packets only at its
// timers' ticks, so keys that came between the tick before a sample and the sample count 0 ms
// early. Keys too late cost a correction, keys too early only show the other figures further
// ahead: late ones move the lead at once, with room for the line's jitter; early ones beyond
// that room half the way.
void NetSession::KeepLead(int32_t keysEarlyMs, uint64_t nowMs) {
  if (!leadSet_ || nowMs < leadKeptMs_ + kKeepLeadEveryMs) return;
  leadKeptMs_ = nowMs;
  const int64_t early = keysEarlyMs, room = JitterRoomMs();
  if (early < 0) {
    leadMs_ += kServiceMs + room - early;
  } else if (early > room) {
    leadMs_ -= (early - room) / 2;
  }
}

int64_t NetSession::JitterRoomMs() const {
  return 2 * int64_t{join_->RoundTripVarianceMs()};
}

const GameState& NetSession::Shown() const {
  if (predicting_) return prediction_->state();
  return replay_->game();
}

void NetSession::SendSample() {
  if (join_->Watching()) return;
  join_->SendWishes(ReadOwnWishes());
}

std::vector<uint8_t> NetSession::ReadOwnWishes() {
  std::vector<uint8_t> wishes;
  for (int set = 0; set < row_.LocalSets; ++set) {
    uint8_t bits = 0;
    const auto& keys = game_.Players[set].Keys;
    for (int k = 0; k < kKeysPerPlayer; ++k) {
      if (real_.keyboard.GetKeyState(keys[k]) & 0x8000) bits |= 1 << k;
    }
    wishes.push_back(bits);
  }
  // A tap between two of this machine's samples goes out with the next, as the host would
  // take it from its own keyboard.
  real_.keyboard.Sampled(replay_ && replay_->game().Options.ResponsiveKeys);
  return wishes;
}

bool NetSession::StartReplay(const std::vector<uint8_t>& header) {
  overlay_.SelectPlugin(kGraphicsPlugin);
  if (!overlay_.Initialize(game_.Controls.CheckBox1)) {
    Leave(NetWhy::Broken, overlay_.LastError());
    return false;
  }
  real_.form.SetCursor(Cursor::crNone);
  gate_ = std::make_unique<ReplayGate>(overlay_, real_.images, real_.canvas, hostCues_);
  replay_ = std::make_unique<Replayer>(ReplayOutputs{*gate_, *gate_, *gate_, *gate_});
  prediction_ = std::make_unique<Prediction>(join_->Places());
  std::string error = AddPictures(real_.images);
  if (!error.empty() || !replay_->BeginLive(header)) {
    Leave(NetWhy::Broken, error.empty() ? replay_->error() : error);
    return false;
  }
  placesPlay_ = !RoundOrWinner(replay_->game());
  OpenSounds(real_.sound, OwnLoudness());
  // A predicted pick-up plays before the confirmed game would open its sound.
  OpenPickUp(real_.sound, OwnLoudness());
  replay_->game().pickUpSoundOpen = true;
  sounds_ = true;
  row_.Message.clear();
  return true;
}

void NetSession::Leave(NetWhy why, std::string detail) {
  ended_ = why;
  if (why != NetWhy::None) {
    std::fprintf(stderr, "tillo: %s\n", Printable(Said(why, detail, false)).c_str());
  }
  overlay_.Show({}, 0, 0);
  if (replay_) {
    // A welcome that did not fit leaves a replay without a game, and no sounds to close.
    if (std::exchange(sounds_, false)) CloseSounds(replay_->game());
    replay_.reset();
    prediction_.reset();
    gate_.reset();
    heldCues_.clear();
    predicting_ = leadSet_ = false;
    aheadMs_ = leadKeptMs_ = 0;
    real_.images.Free();
    real_.display.Free();
    if (backToSettings_) backToSettings_();
  }
  join_.reset();
  // The window's frame timer is the local game's again, should it start here.
  Timers& t = real_.form.timers();
  t.SetEnabled(TimerId::FrameTimer, false, real_.form.NowMs());
  t.SetInterval(TimerId::FrameTimer, frameMs_);
  row_.Enabled = true;
  row_.Message = Said(why, detail, German());
}

std::string NetSession::PlaceHolder(int place, bool german) const {
  if (!host_ || place < row_.LocalSets) return "";
  std::string holder = host_->Holders()[place];
  if (holder.empty()) return german ? "frei" : "free";
  return holder.substr(0, kHolderChars);
}

void NetSession::HostNews(uint64_t nowMs) {
  bool de = German();
  for (const NetNews& n : host_->TakeNews()) {
    news_.push_back(Told(n, de));
    newsUntilMs_ = nowMs + kNewsMs;
  }
  if (nowMs > newsUntilMs_) news_.clear();
  while (news_.size() > 2) news_.erase(news_.begin());
  std::vector<std::string> lines;
  if (game_.GameScreen == scrRoundSetup) {
    // The port bound, which is not the one asked for when that was 0 (any free one).
    lines.push_back((de ? "Leitet auf Port " : "Hosting on port ") + std::to_string(host_->Port()));
    std::array<std::string, kPlaces> holders = host_->Holders();
    for (int p = 0; p < kPlaces; ++p) {
      std::string who = p < row_.LocalSets   ? (de ? "hier" : "here")
                        : holders[p].empty() ? (de ? "frei (steht still)" : "free (stands still)")
                                             : holders[p];
      lines.push_back(PlayerName(p, de) + ": " + who);
    }
    if (std::vector<std::string> watchers = host_->Watchers(); !watchers.empty()) {
      lines.push_back(WatchersLine(watchers, de));
    }
  }
  lines.insert(lines.end(), news_.begin(), news_.end());
  bool places = lines.size() > news_.size();
  overlay_.Show(lines, places ? kPlacesLeft : kNewsLeft, places ? kPlacesTop : kNewsTop);
}

Loudness NetSession::OwnLoudness() const {
  return {game_.Options.Music, game_.Options.Effects, muted_};
}

void NetSession::Browse(uint64_t nowMs) {
  if (!Network() || (row_.Mode != kNetJoin && row_.Mode != kNetWatch) || !row_.FoundOpen) {
    browser_.reset();
    return;
  }
  if (!browser_) {
    std::vector<std::string> targets = searchAt_;
    uint16_t port = 0;
    if (targets.empty()) {
      targets.push_back("255.255.255.255:" + std::to_string(kDefaultPort));
      if (ParsePort(row_.PortText.data(), port) && port && port != kDefaultPort) {
        targets.push_back("255.255.255.255:" + std::to_string(port));
      }
    }
    browser_ = std::make_unique<GameBrowser>(std::move(targets));
  }
  browser_->Service(nowMs);
  row_.Found.clear();
  for (const FoundGameInfo& g : browser_->Games()) {
    row_.Found.push_back({FoundLabel(g, German()), g.address + ":" + std::to_string(g.port)});
  }
}

void NetSession::JoinNews() {
  if (!replay_ || replay_->game().GameScreen != scrRoundSetup) {
    overlay_.Show({}, 0, 0);
    return;
  }
  bool de = German();
  if (join_->Watching()) {
    overlay_.Show({std::string(Text(de, WatchText::HereWatching))}, kPlacesLeft, kPlacesTop);
    return;
  }
  std::string mine;
  for (int p = 0; p < kPlaces; ++p) {
    if (join_->Places() & (1 << p)) mine += (mine.empty() ? "" : ", ") + PlayerName(p, de);
  }
  overlay_.Show({(de ? "Hier: " : "Here: ") + mine}, kPlacesLeft, kPlacesTop);
}

}  // namespace tillo
