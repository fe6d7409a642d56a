/*
 * Wraps each window event in a Scope, which copies the game state, notes the time and collects, in
 * order, the event's own fields and every answer the platform gives while the event runs. When the
 * event ends, FileEvent appends that record to each open journal. The session and stream journals
 * run from StartSession or StartStream. A round journal opens after the first event that leaves
 * the game in a round, starting from the state saved before that event. It closes with an end
 * record after the first event that leaves the game out of a round.
 */
#include "journal/recorder.h"

#include <utility>

#include "core/startup.h"
#include "frontend/settings_window.h"
#include "journal/replay_files.h"
#include "journal/state_snapshot.h"

namespace tillo {
// Records while one event runs and files it afterwards. Events do not nest: the window
// delivers one at a time.
class Recorder::Scope {
 public:
  // The state is copied before the event runs so that FileEvent can start a round journal from it.
  // The Scope must exist before next() is called, so that answers given during the event land in
  // its record.
  Scope(Recorder& r, Tag tag) : r_(r) {
    r_.before_ = *r_.game_;
    r_.event_.emplace(Event{tag, r_.real_.form.NowMs(), {}});
  }
  ~Scope() { r_.FileEvent(); }
  JournalWriter& w() { return r_.event_->rest; }

 private:
  Recorder& r_;
};

void Recorder::StartSession() {
  session_.emplace();
  uint64_t now = real_.form.NowMs();
  WriteHeader(session_->w, version_, layout_.fields,
              SaveState(*game_, real_.form.timers(), layout_.fields), now);
  session_->lastMs = now;
}

std::vector<uint8_t> Recorder::SessionJournal() const {
  if (!session_) return {};
  // The end record is written to a copy, so the session journal goes on recording after it is
  // asked for.
  JournalWriter w = session_->w;
  WriteEnd(w, StateHash(*game_, layout_));
  return std::move(w.bytes);
}

void Recorder::StartStream() {
  stream_.emplace();
  stream_->lastMs = real_.form.NowMs();
}

std::vector<uint8_t> Recorder::TakeStream() {
  if (!stream_) return {};
  // The buffer is handed over and left empty. lastMs stays, so the deltas of the next records
  // follow on from the taken ones.
  return std::exchange(stream_->w.bytes, {});
}

// Asked between events, possibly while the window delivers a tick whose timer it has already
// rescheduled: the timers as the last event left them are the ones the next record follows.
std::vector<uint8_t> Recorder::StreamHeader() const {
  // This reads stream_, so it may only be called after StartStream. The start time is that of the
  // last streamed event, which matches the delta the next record carries.
  JournalWriter w;
  WriteHeader(w, version_, layout_.fields, SaveState(*game_, timersBefore_, layout_.fields),
              stream_->lastMs);
  return std::move(w.bytes);
}

void Recorder::Create() {
  Scope s(*this, Tag::Create);
  FormCreate(*game_);
}

void Recorder::OnTimer(TimerId id) {
  Scope s(*this, Tag::Timer);
  s.w().U8(static_cast<uint8_t>(id));
  // Only ticks of the step timer are input samples; after each one, FileEvent adds the quick hash.
  event_->sample = id == TimerId::SchrittTimer;
  next().OnTimer(id);
}

void Recorder::OnKeyDown(uint16_t virtualKey) {
  Scope s(*this, Tag::KeyDown);
  s.w().Varint(virtualKey);
  next().OnKeyDown(virtualKey);
}

void Recorder::OnMouseDown(MouseButton button, int x, int y) {
  Scope s(*this, Tag::MouseDown);
  s.w().U8(static_cast<uint8_t>(button));
  s.w().Signed(x);
  s.w().Signed(y);
  next().OnMouseDown(button, x, y);
}

void Recorder::OnComboBox1Select(int index) {
  Scope s(*this, Tag::ComboBox1);
  s.w().Signed(index);
  next().OnComboBox1Select(index);
}

void Recorder::OnButtonClick(int button) {
  Scope s(*this, Tag::Button);
  s.w().Signed(button);
  next().OnButtonClick(button);
}

void Recorder::OnOptionSelect(int row, int value) {
  Scope s(*this, Tag::GameOption);
  s.w().Signed(row);
  s.w().Signed(value);
  next().OnOptionSelect(row, value);
}

void Recorder::OnCheckBox1(bool checked) {
  Scope s(*this, Tag::CheckBox1);
  s.w().U8(checked);
  next().OnCheckBox1(checked);
}

// Answers outside an event (the settings saved at shutdown) belong to no journal.
JournalWriter* Recorder::Answer(Tag tag) {
  if (!event_) return nullptr;
  // Pending key states are written first, so the records keep the order in which the game asked.
  FlushKeys();
  event_->rest.U8(static_cast<uint8_t>(tag));
  return &event_->rest;
}

void Recorder::FlushKeys() {
  if (keys_.empty()) return;
  JournalWriter& w = event_->rest;
  w.U8(static_cast<uint8_t>(Tag::Keys));
  w.Varint(keys_.size());
  // State i is stored in bit i % 8 of byte i / 8, after the count. Example: down, up, down gives
  // the count 3 and the byte 0x05.
  std::vector<uint8_t> bits((keys_.size() + 7) / 8);
  for (size_t i = 0; i < keys_.size(); ++i) bits[i / 8] |= keys_[i] << (i % 8);
  w.Bytes(bits);
  keys_.clear();
}

// Each journal stores the delta to its own previous event. The difference is unsigned, so it
// relies on NowMs not going back between events.
void Recorder::Append(JournalWriter& journal, uint64_t& lastMs) const {
  journal.U8(static_cast<uint8_t>(event_->tag));
  journal.Varint(event_->timeMs - lastMs);
  lastMs = event_->timeMs;
  const std::vector<uint8_t>& rest = event_->rest.bytes;
  journal.bytes.insert(journal.bytes.end(), rest.begin(), rest.end());
}

// A round's journal starts with the state before the event that began it, so that this event
// (the level read among its answers) is the journal's first.
void Recorder::FileEvent() {
  // The keys are flushed and the hash is added first, so the record is complete before it is
  // copied into any journal.
  FlushKeys();
  if (event_->sample) {
    event_->rest.U8(static_cast<uint8_t>(Tag::Hash));
    event_->rest.U64(QuickHash(*game_, layout_));
  }
  if (session_) Append(session_->w, session_->lastMs);
  if (stream_) Append(stream_->w, stream_->lastMs);
  bool inRound = InRound(*game_);
  // The round journal's lastMs is set to this event's time, so this first event's delta in it is
  // 0.
  if (!round_ && inRound) {
    round_.emplace();
    WriteHeader(round_->w, version_, layout_.fields,
                SaveState(before_, timersBefore_, layout_.fields), event_->timeMs);
    round_->lastMs = event_->timeMs;
  }
  if (round_) Append(round_->w, round_->lastMs);
  event_.reset();
  // This is updated only after any round header is written, so the header still uses the timers as
  // the previous event left them.
  timersBefore_ = real_.form.timers();
  // The round is closed after the event was appended, so the event that ends it is the round
  // journal's last record.
  if (round_ && !inRound) FinishRound();
}

void Recorder::FinishRound() {
  WriteEnd(round_->w, StateHash(*game_, layout_));
  lastRound_ = std::move(round_->w.bytes);
  round_.reset();
  if (!roundsFolder_.empty()) KeepReplay(roundsFolder_, *lastRound_);
}

bool Recorder::Initialize(bool fullScreen) {
  bool ok = real_.display.Initialize(fullScreen);
  // The error text is recorded only on failure, so a replay gives back the same result or message.
  if (JournalWriter* w = Answer(Tag::DisplayInit)) {
    w->U8(ok);
    w->String(ok ? "" : real_.display.LastError());
  }
  return ok;
}

std::string Recorder::Add(const std::string& name, const std::string& file, int patternWidth,
                          int patternHeight) {
  std::string error = real_.images.Add(name, file, patternWidth, patternHeight);
  if (JournalWriter* w = Answer(Tag::ImageAdd)) w->String(error);
  return error;
}

int16_t Recorder::GetKeyState(int virtualKey) {
  int16_t state = real_.keyboard.GetKeyState(virtualKey);
  // Only the high bit means anything to the game: the key is down.
  if (event_) keys_.push_back((state & 0x8000) != 0);
  return state;
}

uint32_t Recorder::joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) {
  uint32_t result = real_.joysticks.joyGetDevCapsA(id, caps);
  if (JournalWriter* w = Answer(Tag::JoyCaps)) {
    w->U8(static_cast<uint8_t>(id));
    w->Varint(result);
    if (result == JOYERR_NOERROR) {
      for (uint32_t v : {caps.wXmin, caps.wXmax, caps.wYmin, caps.wYmax}) w->Varint(v);
    }
  }
  return result;
}

uint32_t Recorder::joyGetPos(uint32_t id, JOYINFO& info) {
  uint32_t result = real_.joysticks.joyGetPos(id, info);
  if (JournalWriter* w = Answer(Tag::JoyPos)) {
    w->U8(static_cast<uint8_t>(id));
    w->Varint(result);
    if (result == JOYERR_NOERROR) {
      for (uint32_t v : {info.wXpos, info.wYpos, info.wZpos, info.wButtons}) w->Varint(v);
    }
  }
  return result;
}

std::string Recorder::ProgramFolder() {
  std::string folder = real_.system.ProgramFolder();
  if (JournalWriter* w = Answer(Tag::Folder)) w->String(folder);
  return folder;
}

uint16_t Recorder::GetSystemDefaultLangID() {
  uint16_t id = real_.system.GetSystemDefaultLangID();
  if (JournalWriter* w = Answer(Tag::LangId)) w->Varint(id);
  return id;
}

uint32_t Recorder::Counter() {
  uint32_t counter = real_.system.Counter();
  if (JournalWriter* w = Answer(Tag::Counter)) w->Varint(counter);
  return counter;
}

// Paths are kept relative to the program folder, so a journal reads the same anywhere.
std::string Recorder::RelativePath(const std::string& path) const {
  // Example: with AppDir "/game/", the path "/game/levels/3" is kept as "levels/3". An empty
  // AppDir leaves every path whole.
  const std::string& base = game_->AppDir;
  return !base.empty() && path.starts_with(base) ? path.substr(base.size()) : path;
}

std::optional<std::vector<uint8_t>> Recorder::ReadFileStart(const std::string& path,
                                                            size_t maxBytes) {
  auto bytes = real_.files.ReadFileStart(path, maxBytes);
  if (JournalWriter* w = Answer(Tag::Read)) {
    w->String(RelativePath(path));
    // A presence byte comes before the contents, so a missing file and an empty one can be told
    // apart.
    w->U8(bytes.has_value());
    if (bytes) w->Bytes(*bytes);
  }
  return bytes;
}

bool Recorder::FileExists(const std::string& path) {
  bool exists = real_.files.FileExists(path);
  if (JournalWriter* w = Answer(Tag::Exists)) {
    w->String(RelativePath(path));
    w->U8(exists);
  }
  return exists;
}

bool Recorder::ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  bool saved = real_.files.ReplaceFile(path, bytes);
  if (JournalWriter* w = Answer(Tag::Replace)) {
    w->String(RelativePath(path));
    w->U8(saved);
  }
  return saved;
}

}  // namespace tillo
