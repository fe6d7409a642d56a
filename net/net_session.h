// The window's event sink in front of everything else: it owns the network row of the settings
// window and, when the row says so, hosts a session (the game runs here, its journal streams
// out, joined machines' keys come in through the NetKeyboard) or joins one (a live replay of
// the host's journal takes the window; this machine's keys go out). With the row on Local it
// passes every event on and the game is the game without a network.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frontend/sound_cues.h"
#include "journal/recorder.h"
#include "journal/replayer.h"
#include "net/discovery.h"
#include "net/net_host.h"
#include "net/net_join.h"
#include "net/net_overlay.h"
#include "net/prediction.h"
#include "platform/event_relay.h"

namespace tillo {

// Watch joins like Join but takes no place: the machine only shows the host's game.
enum NetMode { kNetLocal = 0, kNetHost = 1, kNetJoin = 2, kNetWatch = 3 };

// A joined machine's speakers under the host's game: the game's cues play here, but its
// volumes and its M are the host's and stay there.
class HostCues : public Sound {
 public:
  explicit HostCues(Sound& speakers) : speakers_(speakers) {}
  uint32_t mciSendString(const std::string& command) override {
    return command.starts_with("Setaudio ") ? 0 : speakers_.mciSendString(command);
  }

 private:
  Sound& speakers_;
};

class NetSession : public EventRelay {
 public:
  // `real`: the devices; `overlay` decorates their display; `keys` is the keyboard the
  // recorder reads; `game` and `next` the live game and the sink in front of it.
  NetSession(Platform& real, NetOverlay& overlay, NetKeyboard& keys, Recorder& recorder, Game& game,
             FormEvents& next);
  ~NetSession() override;

  // The row as tillo.ini in `folder` (ending in '/') remembers it; changes are saved there.
  void LoadRow(const std::string& folder);
  // The row filled in from the command line: host on a port, or join an address.
  void Preset(NetMode mode, const std::string& text);
  // Where the list of games on the network asks ("address:port" each); by default the local
  // network's broadcast address on the default port and on the row's port.
  void SearchAt(std::vector<std::string> targets) { searchAt_ = std::move(targets); }
  // Shows the settings window again once the game display has been let go.
  void SetBackToSettings(std::function<void()> back) { backToSettings_ = std::move(back); }

  // For tests and the benchmark: the live replay of a joined machine, its hash checks, the
  // ends of both sides.
  const Replayer* replay() const { return replay_.get(); }
  // What a joined machine's screen shows: the predicted round while it is predicted, else the
  // host's confirmed game. Only while a replay runs.
  const GameState& Shown() const;
  const Prediction* prediction() const { return prediction_.get(); }
  uint64_t HashChecks() const { return hashChecks_; }
  NetHost* host() { return host_.get(); }
  NetJoin* join() { return join_.get(); }
  NetWhy ended() const { return ended_; }

  void OnTimer(TimerId id) override;
  void OnKeyDown(uint16_t virtualKey) override;
  void OnMouseDown(MouseButton button, int x, int y) override;
  void OnComboBox1Select(int index) override;
  void OnButtonClick(int button) override;
  NetworkRow* Network() override;
  // Who holds a place while this machine hosts: another machine's name, or free; "" for a
  // place played here (and always without a network).
  std::string PlaceHolder(int place, bool german) const;

 private:
  bool German() const { return game_.Language == 0; }
  void Caption();
  void SaveRow();
  void StartHost();
  void StartJoin();
  void JoinTick(TimerId id);
  void SendSample();
  // This machine's places' wishes as its keys are now (the latch spent).
  std::vector<uint8_t> ReadOwnWishes();
  // After each event of the host's journal: the sounds held back, the others' wishes.
  void AfterConfirmedEvent();
  // Runs the prediction on to where the host will be when this machine's keys reach it, and
  // draws it; past kMostLeadMs ahead of the confirmed state the host's picture shows.
  void Predict(uint64_t nowMs, bool confirmed);
  void KeepLead(int32_t keysEarlyMs, uint64_t nowMs);
  // How much earlier than just in time the keys should come: the line's jitter (ms).
  int64_t JitterRoomMs() const;
  bool StartReplay(const std::vector<uint8_t>& header);
  // `detail` by value: it often lives in the replay or link being let go here.
  void Leave(NetWhy why, std::string detail = "");
  void HostNews(uint64_t nowMs);
  void JoinNews();
  // This machine's volumes from its own tillo.ini, and its own M, while it shows a host's game.
  Loudness OwnLoudness() const;
  // Keeps the list of games on the network while it is open.
  void Browse(uint64_t nowMs);

  Platform& real_;
  NetOverlay& overlay_;
  NetKeyboard& keys_;
  Recorder& recorder_;
  Game& game_;
  NetworkRow row_;
  HostCues hostCues_{real_.sound};
  bool muted_ = false;
  std::unique_ptr<NetHost> host_;
  std::unique_ptr<NetJoin> join_;
  std::unique_ptr<ReplayGate> gate_;
  std::unique_ptr<Replayer> replay_;
  std::unique_ptr<Prediction> prediction_;
  std::vector<SoundCue> heldCues_;  // the confirmed game's, held back since the last Confirm
  bool predicting_ = false;         // the screen shows the prediction
  // The host takes the keys of this machine's places: it was welcomed outside a round, or a
  // round has ended since.
  bool placesPlay_ = false;
  // The predicted host clock is this machine's clock plus the lead (ms), never going back.
  bool leadSet_ = false;
  int64_t leadMs_ = 0;
  uint64_t aheadMs_ = 0, leadKeptMs_ = 0;
  std::unique_ptr<GameBrowser> browser_;  // while the list of games is open
  std::vector<std::string> searchAt_;
  std::function<void()> backToSettings_;
  std::string optionsFolder_;      // where tillo.ini is
  std::vector<std::string> news_;  // the latest news lines, shown for a few seconds
  uint64_t newsUntilMs_ = 0;
  uint64_t hashChecks_ = 0;
  bool sounds_ = false;   // the replay's sounds are open
  uint32_t frameMs_ = 0;  // the frame timer's interval before a join borrowed it
  NetWhy ended_ = NetWhy::None;
};

}  // namespace tillo
