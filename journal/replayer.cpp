/*
 * Replays a journal into a game whose platform is the Replayer itself. Begin checks the end
 * checksum when asked to, reads the header and loads the starting snapshot into a new game. Step
 * then reads one event record at a time, advances the journal's clock and hands the event to the
 * game. Each device question the game asks during that event is answered by the next record
 * through Expect, which demands that record's tag. The first record that does not fit sets error_
 * through Mismatch, and every later Step or answer then fails. ReadJournal and ReplayHeadless run
 * a journal file without a window.
 */
#include "journal/replayer.h"

#include <cinttypes>
#include <cstdio>

#include "core/startup.h"
#include "draw/overlays.h"
#include "frontend/game_options.h"
#include "frontend/settings_window.h"
#include "journal/state_snapshot.h"
#include "platform/file_io.h"

namespace tillo {
namespace {

std::string Named(Tag tag) {
  return TagName(tag);
}

}  // namespace

// The replayer answers every platform role itself except the canvas and the sound, which go
// straight to the given outputs.
Replayer::Replayer(std::span<const uint8_t> journal, ReplayOutputs out, bool checkEnd)
    : journal_(journal), r_(journal), out_(out), checkEnd_(checkEnd), platform_{*this,      *this,
                                                                                out.canvas, *this,
                                                                                *this,      *this,
                                                                                out.sound,  *this,
                                                                                *this} {}

// No checksum check: a live stream has no end record to check against.
Replayer::Replayer(ReplayOutputs out) : Replayer({}, out, false) {
  live_ = true;
}

bool Replayer::BeginLive(std::span<const uint8_t> header) {
  // The header is copied into buffer_, and journal_ and r_ are pointed at that copy, so later Feed
  // calls can append to it.
  buffer_.assign(header.begin(), header.end());
  journal_ = buffer_;
  r_ = JournalReader(journal_);
  if (!Begin()) return false;
  // A live header must be read to its last byte; the records come only through Feed.
  if (!r_.AtEnd()) {
    error_ = "the journal's header is followed by more than it holds";
    return false;
  }
  return true;
}

// Delivered records are dropped, so a session of hours holds only what is not yet replayed.
bool Replayer::Feed(std::span<const uint8_t> records) {
  if (!error_.empty()) return false;
  // Drops the bytes already delivered before appending. The insert may move buffer_'s storage, so
  // journal_ and r_ are rebuilt over it, and the reader restarts at offset 0, the first byte not
  // yet delivered.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(r_.Position()));
  buffer_.insert(buffer_.end(), records.begin(), records.end());
  journal_ = buffer_;
  r_ = JournalReader(journal_);
  // Steps until the fed bytes are used up; a live Step also returns false at the end, so no event
  // is cut.
  while (!r_.AtEnd() && Step()) {
  }
  return error_.empty();
}

bool Replayer::Begin() {
  if (checkEnd_) {
    // CheckEnd takes the recorded final hash into expectedHash_. The reader is then limited to the
    // bytes before the end record: a 1000-byte journal is read up to 1000 - kEndRecordSize.
    if (!CheckEnd(journal_, expectedHash_, error_)) return false;
    r_ = JournalReader(journal_.first(journal_.size() - kEndRecordSize));
  }
  std::optional<JournalHeader> header = ReadHeader(r_);
  if (!header) {
    error_ = r_.error();
    return false;
  }
  layout_ = header->layout;
  bool thisBuild = header->gameVersion == kVersion && layout_.format == kJournalFormat;
  // Machines of a session run the same build; a kept round of an older one replays as long as
  // the rules it used are the same, and says where it is from when it does not.
  if (live_ && !thisBuild) {
    error_ =
        "the journal was recorded by game version " + header->gameVersion + ", this is " + kVersion;
    return false;
  }
  if (!thisBuild) origin_ = header->Origin() + ": ";
  game_ = std::make_unique<Game>(platform_);
  // The game asks this replayer for its place holders, so CpuPlaces is answered from the replayed
  // options.
  game_->placeHolders = this;
  if (std::string why = LoadState(header->snapshot, layout_, *game_, timers_); !why.empty()) {
    error_ = origin_ + "the journal's starting state cannot be played: " + why;
    return false;
  }
  nowMs_ = header->startMs;
  // A snapshot taken after the display was made draws at once, with no DisplayInit record to read.
  drawing_ = game_->DisplayCreated;
  return true;
}

void Replayer::Mismatch(const std::string& what) {
  // Only the first mismatch is kept; later ones would only follow from it.
  if (!error_.empty()) return;
  error_ = origin_ + "event " + std::to_string(events_) + " (" + Named(eventTag_) + "): " + what;
  if (!r_.ok()) error_ += " (" + r_.error() + ")";
  // The reader is marked failed with the same message, so any further reads come back as failures.
  r_.Fail(error_);
}

bool Replayer::Step() {
  if (finished_ || !error_.empty()) return false;
  if (r_.AtEnd()) {
    if (live_) return false;  // the next records are still on their way
    finished_ = true;
    // At the true end the full state hash must equal the one taken from the end record.
    if (checkEnd_ && StateHash(*game_, layout_) != expectedHash_) {
      error_ = origin_ + "after event " + std::to_string(events_) +
               ": the game's state differs from the recorded one at the end";
    }
    return false;
  }
  auto tag = static_cast<Tag>(r_.U8());
  // A live stream has no end: the host leaves instead.
  if (tag == Tag::End && !checkEnd_ && !live_) {
    finished_ = true;
    return false;
  }
  if (!IsEvent(tag)) {
    Mismatch("the journal holds " + Named(tag) + " the game did not ask for");
    return false;
  }
  ++events_;
  eventTag_ = tag;
  // Cleared here so LastTick names only a tick delivered by this event.
  lastTick_.reset();
  // Each event holds the milliseconds since the previous one.
  nowMs_ += r_.Varint();
  Game& g = *game_;
  switch (tag) {
    case Tag::Create:
      FormCreate(g);
      break;
    case Tag::Timer: {
      uint8_t id = r_.U8();
      // The replay's own timers must agree on which tick is due at nowMs_. A recorded tick of
      // timer 0 when the timers give none, or give another, is a mismatch.
      std::optional<TimerId> due = timers_.TakeDue(nowMs_);
      if (id >= kTimerCount || !due || static_cast<uint8_t>(*due) != id) {
        Mismatch("the journal has a tick of timer " + std::to_string(id) +
                 ", the game's timers give " + (due ? std::to_string(int(*due)) : "none"));
        return false;
      }
      lastTick_ = *due;
      g.OnTimer(*due);
      // StepFrame counts frame ticks through frames_.
      if (*due == TimerId::FrameTimer) ++frames_;
      break;
    }
    case Tag::KeyDown:
      g.OnKeyDown(static_cast<uint16_t>(r_.Varint()));
      break;
    case Tag::MouseDown: {
      uint8_t button = r_.U8();
      int x = static_cast<int>(r_.Signed()), y = static_cast<int>(r_.Signed());
      if (button > static_cast<uint8_t>(MouseButton::mbMiddle)) {
        Mismatch("the journal has a mouse button the window does not have");
        return false;
      }
      g.OnMouseDown(static_cast<MouseButton>(button), x, y);
      break;
    }
    case Tag::ComboBox1: {
      int64_t index = r_.Signed();
      // The language list has two entries, index 0 and 1.
      if (index < 0 || index > 1) {
        Mismatch("the journal chooses a language the list does not have");
        return false;
      }
      g.OnComboBox1Select(static_cast<int>(index));
      break;
    }
    case Tag::Button:
      g.OnButtonClick(static_cast<int>(r_.Signed()));
      break;
    case Tag::CheckBox1:
      g.OnCheckBox1(r_.U8() != 0);
      break;
    case Tag::GameOption: {
      int64_t row = r_.Signed(), value = r_.Signed();
      if (row < 0 || row >= kOptionRows) {
        Mismatch("the journal sets a game option the window does not have");
        return false;
      }
      if (!IsOptionChoice(static_cast<int>(row), value)) {
        Mismatch("the journal sets the option " + std::string(OptionName(static_cast<int>(row))) +
                 " to " + std::to_string(value) + ", not one of its choices");
        return false;
      }
      g.OnOptionSelect(static_cast<int>(row), static_cast<int>(value));
      break;
    }
    default:
      break;
  }
  // Every key state of the last Keys record must have been read during the event; leftovers mean
  // the game read fewer keys than were recorded.
  if (nextKey_ < keys_.size()) Mismatch("the journal holds key states the game did not read");
  // A Hash record may follow an event; the quick state hash must equal it.
  if (r_.Peek() == static_cast<int>(Tag::Hash)) {
    r_.U8();
    if (r_.U64() != QuickHash(g, layout_))
      Mismatch("the game's state differs from the recorded one");
  }
  if (!r_.ok()) Mismatch("the journal is damaged");
  return error_.empty();
}

bool Replayer::StepFrame() {
  uint64_t frames = frames_;
  // Steps until one more frame tick is delivered: with frames_ at 7, it stops once it becomes 8.
  while (frames_ == frames) {
    if (!Step()) return false;
  }
  return true;
}

bool Replayer::Expect(Tag tag) {
  if (!error_.empty()) return false;
  // An answer may not be asked for while key states from the last Keys record remain unread.
  if (nextKey_ < keys_.size()) {
    Mismatch("the game asked for " + Named(tag) + ", the journal holds key states");
    return false;
  }
  auto got = static_cast<Tag>(r_.U8());
  if (got != tag) {
    Mismatch("the game asked for " + Named(tag) + ", the journal holds " +
             (r_.ok() ? Named(got) : std::string("nothing more")));
    return false;
  }
  return true;
}

bool Replayer::ExpectPath(Tag tag, const std::string& path) {
  if (!Expect(tag)) return false;
  const std::string& base = game_->AppDir;
  // A path under the game's AppDir is compared without that prefix, so the folder the round was
  // recorded in does not matter.
  std::string relative = !base.empty() && path.starts_with(base) ? path.substr(base.size()) : path;
  std::string recorded = r_.String();
  if (recorded != relative) {
    Mismatch("the game used the file \"" + relative + "\", the journal \"" + recorded + "\"");
    return false;
  }
  return true;
}

bool Replayer::Initialize(bool) {
  if (!Expect(Tag::DisplayInit)) return false;
  drawing_ = r_.U8() != 0;
  // The game prints what it is told went wrong: a crafted journal must not steer the terminal.
  lastError_ = Printable(r_.String());
  return drawing_;
}

void Replayer::Flip() {
  if (!mark_.empty()) {
    out_.canvas.SetPenColor(Color{255, 220, 0, 255});
    out_.canvas.SetFont(kFontFace, 16);
    // The mark is drawn right-aligned 6 pixels from the right edge and 2 from the top, just before
    // each flip, so every shown frame carries it.
    out_.canvas.TextOut(kDisplayWidth - 6 - out_.canvas.TextWidth(mark_), 2, mark_);
    out_.canvas.Release();
  }
  out_.display.Flip();
}

std::string Replayer::Add(const std::string&, const std::string&, int, int) {
  if (!Expect(Tag::ImageAdd)) return "";
  return Printable(r_.String());
}

int16_t Replayer::GetKeyState(int) {
  // Key states come in batches. A Keys record holds count bits, and each call takes the next bit
  // whichever key is asked for. Bit i is bit i%8 of byte i/8: with count 10 there must be exactly
  // 2 bytes, and bit 9 is bit 1 of the second byte.
  if (nextKey_ == keys_.size()) {
    if (!Expect(Tag::Keys)) return 0;
    uint64_t count = r_.Varint();
    std::span<const uint8_t> bits = r_.Bytes();
    keys_.clear();
    nextKey_ = 0;
    if (count == 0 || count > 8 * bits.size() || (count + 7) / 8 != bits.size()) {
      Mismatch("the journal's key states are damaged");
      return 0;
    }
    for (uint64_t i = 0; i < count; ++i) keys_.push_back((bits[i / 8] >> (i % 8)) & 1);
  }
  // The high bit set is what callers test for a key held down.
  return keys_[nextKey_++] ? static_cast<int16_t>(0x8000) : 0;
}

uint32_t Replayer::joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) {
  if (!Expect(Tag::JoyCaps)) return JOYERR_UNPLUGGED;
  // The recorded answer must be for the joystick asked about.
  if (r_.U8() != id) Mismatch("the journal answers for another joystick");
  uint32_t result = static_cast<uint32_t>(r_.Varint());
  // The limits are recorded only with a successful result.
  if (result == JOYERR_NOERROR) {
    for (uint32_t* v : {&caps.wXmin, &caps.wXmax, &caps.wYmin, &caps.wYmax})
      *v = static_cast<uint32_t>(r_.Varint());
  }
  // Once anything failed, the joystick reads as unplugged.
  return error_.empty() ? result : JOYERR_UNPLUGGED;
}

uint32_t Replayer::joyGetPos(uint32_t id, JOYINFO& info) {
  if (!Expect(Tag::JoyPos)) return JOYERR_UNPLUGGED;
  if (r_.U8() != id) Mismatch("the journal answers for another joystick");
  uint32_t result = static_cast<uint32_t>(r_.Varint());
  if (result == JOYERR_NOERROR) {
    for (uint32_t* v : {&info.wXpos, &info.wYpos, &info.wZpos, &info.wButtons})
      *v = static_cast<uint32_t>(r_.Varint());
  }
  return error_.empty() ? result : JOYERR_UNPLUGGED;
}

std::string Replayer::ProgramFolder() {
  return Expect(Tag::Folder) ? r_.String() : "";
}

uint16_t Replayer::GetSystemDefaultLangID() {
  return Expect(Tag::LangId) ? static_cast<uint16_t>(r_.Varint()) : 0;
}

uint32_t Replayer::Counter() {
  return Expect(Tag::Counter) ? static_cast<uint32_t>(r_.Varint()) : 0;
}

std::optional<std::vector<uint8_t>> Replayer::ReadFileStart(const std::string& path,
                                                            size_t maxBytes) {
  // After the path comes a byte saying whether the file was read; 0 means it was not.
  if (!ExpectPath(Tag::Read, path) || r_.U8() == 0) return std::nullopt;
  std::span<const uint8_t> bytes = r_.Bytes();
  // The recorded content may not exceed what the game asked to read.
  if (bytes.size() > maxBytes) Mismatch("the journal's file is longer than the game reads");
  if (!error_.empty()) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool Replayer::FileExists(const std::string& path) {
  return ExpectPath(Tag::Exists, path) && r_.U8() != 0;
}

// Nothing is written: the answer is what the recorded save answered.
bool Replayer::ReplaceFile(const std::string& path, std::span<const uint8_t>) {
  return ExpectPath(Tag::Replace, path) && r_.U8() != 0;
}

std::optional<std::vector<uint8_t>> ReadJournal(const std::string& path, std::string& error) {
  // Reading one byte past the limit tells a file just at the limit from one over it.
  std::optional<std::vector<uint8_t>> journal = tillo::ReadFileStart(path, kMaxJournalBytes + 1);
  if (!journal) {
    error = "cannot read the journal";
  } else if (journal->size() > kMaxJournalBytes) {
    // Shifting by 20 gives whole MiB.
    error = "the journal is too large (over " + std::to_string(kMaxJournalBytes >> 20) +
            " MiB): no round of this game makes one";
    journal.reset();
  }
  return journal;
}

bool ReplayHeadless(const std::string& path, std::string& line) {
  std::string error;
  std::optional<std::vector<uint8_t>> journal = ReadJournal(path, error);
  if (!journal) {
    line = error;
    return false;
  }
  NullOutputs nothing;
  Replayer replay(*journal, nothing.outputs());
  // Errors from Begin or from any Step both land in error().
  if (replay.Begin()) {
    while (replay.Step()) {
    }
  }
  if (!replay.error().empty()) {
    line = Printable(replay.error());
    return false;
  }
  const Game& g = replay.game();
  char text[96];
  std::snprintf(text, sizeof text, "winner %d frames %" PRIu64 " state %016" PRIX64,
                g.GameScreen == scrWinner ? g.Winner : 0, replay.Frames(),
                StateHash(g, replay.layout()));
  line = text;
  return true;
}

}  // namespace tillo
