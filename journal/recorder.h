// The recording layer: it stands between the game and the real platform, passes everything
// through, and writes down each event the window delivers and each answer the game receives
// (key states, joystick readings, files, system facts, display and picture start-up). Drawing
// and sound pass unrecorded. From these records it keeps one journal per round and, on
// request, one of the whole session.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "frontend/settings_window.h"
#include "journal/journal_format.h"
#include "platform/display_relay.h"
#include "platform/event_relay.h"
#include "state/game.h"

namespace tillo {

class Recorder : public EventRelay,
                 public DisplayRelay,
                 public ImageList,
                 public KeyboardRelay,
                 public Joysticks,
                 public System,
                 public Files {
 public:
  // `real`: the devices.
  explicit Recorder(Platform& real)
      : DisplayRelay(real.display), KeyboardRelay(real.keyboard), real_(real) {}
  // What the game is given: recorded inputs, outputs straight to the devices.
  Platform platform() {
    return {.display = *this,
            .images = *this,
            .canvas = real_.canvas,
            .form = real_.form,
            .keyboard = *this,
            .joysticks = *this,
            .sound = real_.sound,
            .system = *this,
            .files = *this};
  }
  // The game whose state the journals start from, and the sink events go on to.
  void Attach(Game& game, FormEvents& next) {
    game_ = &game;
    EventRelay::Attach(next);
  }
  // Writes journals as a build of `version` that knew the state fields up to `fields` wrote
  // them, so that its recordings can be made again on this build and compared.
  void RecordAs(std::string version, uint32_t fields) {
    version_ = std::move(version);
    layout_.fields = fields;
  }
  // Records from now on into one journal of the whole session.
  void StartSession();
  // The session journal so far, closed with an end record (for tests and tools).
  std::vector<uint8_t> SessionJournal() const;
  // Streams the session to other machines from now on: each event's records are kept until
  // TakeStream.
  void StartStream();
  // The records of the events filed since the last call (whole events only).
  std::vector<uint8_t> TakeStream();
  // A journal header with the state now, which the records TakeStream gives next follow on.
  // Call it between events (also from a tick before it reaches the game), after TakeStream.
  std::vector<uint8_t> StreamHeader() const;
  // The journal of the round finished last, if any.
  const std::vector<uint8_t>* LastRound() const { return lastRound_ ? &*lastRound_ : nullptr; }
  // Keeps each finished round as a file in `folder` (created when missing), the newest 20.
  void KeepRoundsIn(const std::string& folder) { roundsFolder_ = folder; }

  // The start of the game (FormCreate), recorded like an event.
  void Create();

  // FormEvents
  void OnTimer(TimerId id) override;
  void OnKeyDown(uint16_t virtualKey) override;
  void OnMouseDown(MouseButton button, int x, int y) override;
  void OnComboBox1Select(int index) override;
  void OnButtonClick(int button) override;
  void OnCheckBox1(bool checked) override;
  void OnOptionSelect(int row, int value) override;

  // Display: start-up answers are recorded, the rest passes.
  bool Initialize(bool fullScreen) override;
  // Display and image list share the name: both are let go together.
  void Free() override {
    real_.images.Free();
    real_.display.Free();
  }

  // ImageList
  std::string Add(const std::string& name, const std::string& file, int patternWidth,
                  int patternHeight) override;
  void Draw(const std::string& name, int pattern, int x, int y) override {
    real_.images.Draw(name, pattern, x, y);
  }
  void DrawRotated(const std::string& name, int pattern, int x, int y, int angle) override {
    real_.images.DrawRotated(name, pattern, x, y, angle);
  }

  // Inputs
  int16_t GetKeyState(int virtualKey) override;
  uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) override;
  uint32_t joyGetPos(uint32_t id, JOYINFO& info) override;
  std::string ProgramFolder() override;
  uint16_t GetSystemDefaultLangID() override;
  uint32_t Counter() override;
  std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path,
                                                    size_t maxBytes) override;
  bool FileExists(const std::string& path) override;
  bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) override;

 private:
  std::string version_ = kVersion;
  StateLayout layout_ = kThisLayout;
  struct Event {
    Tag tag;
    uint64_t timeMs;
    JournalWriter rest;   // the event's own fields, then the answers it received
    bool sample = false;  // an input sample: the state's quick hash follows it
  };
  class Scope;  // one event: records while it runs, files it when it is over
  JournalWriter* Answer(Tag tag);
  void FlushKeys();
  void FileEvent();
  void Append(JournalWriter& journal, uint64_t& lastMs) const;
  void FinishRound();
  std::string RelativePath(const std::string& path) const;

  Platform& real_;
  Game* game_ = nullptr;
  std::optional<Event> event_;  // the event being delivered
  std::vector<bool> keys_;      // key states answered since the last other record
  GameState before_;            // the state before the current event
  // The timers as the last event left them: as they were before the window took the current
  // event's tick.
  Timers timersBefore_;

  struct Journal {
    JournalWriter w;
    uint64_t lastMs = 0;
  };
  std::optional<Journal> session_, round_, stream_;
  std::optional<std::vector<uint8_t>> lastRound_;
  std::string roundsFolder_;
};

}  // namespace tillo
