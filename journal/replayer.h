// The replaying platform: it gives a game the answers a journal holds instead of asking the
// devices, and delivers the journal's events to it one by one. Drawing and sound go to the
// outputs it is given (the window's, or nothing for a headless run); it never writes a file.
// The first answer or event that does not fit the game ends the replay with a message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/game_options.h"
#include "journal/journal_format.h"
#include "state/game.h"

namespace tillo {

// Where a replay's pictures and sounds go.
struct ReplayOutputs {
  Display& display;
  ImageList& images;
  Canvas& canvas;
  Sound& sound;
};

// Outputs that go nowhere, for running a journal without a window or sound.
class NullOutputs : public Display, public ImageList, public Canvas, public Sound {
 public:
  ReplayOutputs outputs() { return {*this, *this, *this, *this}; }
  void SelectPlugin(const std::string&) override {}
  bool Initialize(bool) override { return true; }
  std::string LastError() const override { return ""; }
  bool CanDraw() const override { return true; }
  void Clear(Color) override {}
  void BeginScene() override {}
  void EndScene() override {}
  void Flip() override {}
  void DrawCached(std::span<const uint8_t>, Rect,
                  const std::function<void(std::span<const int>)>&) override {}
  void Free() override {}
  std::string Add(const std::string&, const std::string&, int, int) override { return ""; }
  void Draw(const std::string&, int, int, int) override {}
  void DrawRotated(const std::string&, int, int, int, int) override {}
  void SetPenColor(Color) override {}
  void SetFont(const std::string&, int) override {}
  void TextOut(int, int, const std::string&) override {}
  void Rectangle(int, int, int, int) override {}
  int TextWidth(const std::string&) override { return 0; }
  void Release() override {}
  uint32_t mciSendString(const std::string&) override { return 0; }
};

class Replayer : public Display,
                 public ImageList,
                 public Form,
                 public Keyboard,
                 public Joysticks,
                 public System,
                 public Files,
                 public PlaceHolders {
 public:
  // `journal` must outlive the replayer. `checkEnd` false skips the checksum (for fuzzing the
  // records behind it).
  Replayer(std::span<const uint8_t> journal, ReplayOutputs out, bool checkEnd = true);
  // A live replay of a journal still being written elsewhere: BeginLive takes its header, Feed
  // its records as they come. It never finishes by itself.
  explicit Replayer(ReplayOutputs out);
  bool BeginLive(std::span<const uint8_t> header);
  // Delivers the events of `records` (whole events); false once something did not fit.
  bool Feed(std::span<const uint8_t> records);

  // The game to replay into, made on this platform, brought to the journal's first state.
  // False (and error()) when the journal cannot be replayed.
  bool Begin();
  Game& game() { return *game_; }
  const Game& game() const { return *game_; }
  // Delivers the next event; false once the journal is over or did not fit (see error()).
  bool Step();
  // Steps until a frame has been drawn or the journal is over; false when it is over.
  bool StepFrame();
  bool Finished() const { return finished_; }
  const std::string& error() const { return error_; }
  uint64_t Frames() const { return frames_; }
  uint64_t Events() const { return events_; }  // delivered so far
  // The journal's format and state layout: what its state hashes cover.
  StateLayout layout() const { return layout_; }
  // The timer whose tick the last event was, if it was one.
  std::optional<TimerId> LastTick() const { return lastTick_; }
  // Text drawn over every replayed frame (the replay mark), "" for none.
  void SetMark(const std::string& mark) { mark_ = mark; }

  // Display: the outputs draw; start-up answers come from the journal.
  void SelectPlugin(const std::string&) override {}
  bool Initialize(bool fullScreen) override;
  std::string LastError() const override { return lastError_; }
  bool CanDraw() const override { return drawing_; }
  void Clear(Color color) override { out_.display.Clear(color); }
  void BeginScene() override { out_.display.BeginScene(); }
  void EndScene() override { out_.display.EndScene(); }
  void Flip() override;
  void DrawCached(std::span<const uint8_t> key, Rect area,
                  const std::function<void(std::span<const int>)>& draw) override {
    out_.display.DrawCached(key, area, draw);
  }
  // The outputs belong to whoever gave them; a replay lets go of nothing.
  void Free() override { drawing_ = false; }
  void SetIntegerScale(bool on) override { out_.display.SetIntegerScale(on); }

  // ImageList: the outputs' pictures are loaded already.
  std::string Add(const std::string& name, const std::string& file, int patternWidth,
                  int patternHeight) override;
  void Draw(const std::string& name, int pattern, int x, int y) override {
    out_.images.Draw(name, pattern, x, y);
  }
  void DrawRotated(const std::string& name, int pattern, int x, int y, int angle) override {
    out_.images.DrawRotated(name, pattern, x, y, angle);
  }

  // Form: the replay's own timers on the journal's clock.
  Timers& timers() override { return timers_; }
  uint64_t NowMs() const override { return nowMs_; }
  void SetCursor(Cursor) override {}
  void Close(int) override { closed_ = true; }
  void ShowError(const std::string&) override {}
  void Place(int, int) override {}
  int ScreenWidth() const override { return kDisplayWidth; }
  int ScreenHeight() const override { return kDisplayHeight; }

  // Inputs from the journal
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
  // As the recorded game read them: from tillo.ini, answered by the journal.
  std::array<bool, kPlayers> CpuPlaces() override { return CpuPlacesInOptions(*game_); }

 private:
  bool Expect(Tag tag);
  bool ExpectPath(Tag tag, const std::string& path);
  void Mismatch(const std::string& what);

  std::span<const uint8_t> journal_;
  bool live_ = false;
  std::vector<uint8_t> buffer_;  // a live replay's records not yet delivered
  JournalReader r_;
  ReplayOutputs out_;
  bool checkEnd_;
  Platform platform_;
  std::unique_ptr<Game> game_;
  Timers timers_;
  uint64_t nowMs_ = 0;
  uint64_t expectedHash_ = 0;
  StateLayout layout_;
  std::string origin_;  // "recorded by ...: " for a journal of another build, else ""
  uint64_t events_ = 0, frames_ = 0;
  Tag eventTag_ = Tag::Create;
  std::optional<TimerId> lastTick_;
  std::vector<bool> keys_;
  size_t nextKey_ = 0;
  bool drawing_ = false, closed_ = false, finished_ = false;
  std::string lastError_, error_, mark_;
};

// The journal file at `path` as it is on disk, or nothing and `error` (it cannot be read, or it
// is larger than kMaxJournalBytes).
std::optional<std::vector<uint8_t>> ReadJournal(const std::string& path, std::string& error);

// Runs a journal file without a window as fast as it goes. On success `line` is
// "winner N frames F state HASH"; else `line` is the reason it could not be replayed, safe to
// print (see Printable).
bool ReplayHeadless(const std::string& path, std::string& line);

}  // namespace tillo
