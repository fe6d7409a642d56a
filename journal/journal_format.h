// The journal file: a header (magic, format version, game version, state layout, the state the
// journal starts from), then one record per event that entered the game and per answer the game
// received, in order, then an end record with the final state's hash and a checksum. Format in
// docs/journal.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tillo {

inline constexpr char kJournalMagic[8] = {'T', 'I', 'L', 'L', 'O', 'J', 'N', 'L'};
// The format this build writes; it reads every format from the first on.
inline constexpr uint8_t kJournalFormat = 2;
// The state fields a snapshot may hold are numbered (journal/state_snapshot.cpp); a layout is the
// highest number it knows. The first format's snapshots hold fields 1 to 98, in order.
inline constexpr uint32_t kStateFields = 115;
inline constexpr uint32_t kFirstFormatFields = 98;
struct StateLayout {
  uint8_t format = kJournalFormat;
  uint32_t fields = kStateFields;
};
inline constexpr StateLayout kThisLayout{};
// A round of an hour is well under a megabyte; anything far larger is not one of ours.
inline constexpr size_t kMaxJournalBytes = 64 << 20;

// Record tags. Events carry the time (ms, delta to the previous event) they arrived at.
enum class Tag : uint8_t {
  // events
  Create = 1,
  Timer = 2,
  KeyDown = 3,
  MouseDown = 4,
  ComboBox1 = 5,
  Button = 6,
  CheckBox1 = 7,
  GameOption = 8,
  // answers
  Keys = 16,
  JoyCaps = 17,
  JoyPos = 18,
  Read = 19,
  Exists = 20,
  Replace = 21,
  Folder = 22,
  LangId = 23,
  Counter = 24,
  DisplayInit = 25,
  ImageAdd = 26,
  // the state's quick hash after an input sample, to catch a replay going astray early
  Hash = 27,
  // the last record
  End = 31,
};
const char* TagName(Tag tag);
inline bool IsEvent(Tag tag) {
  return tag >= Tag::Create && tag <= Tag::GameOption;
}

// FNV-1a, 64 bits: the journal's checksum and the state hash.
uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t hash = 0xcbf29ce484222325ull);

// Appends records' parts to a byte buffer.
class JournalWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void Varint(uint64_t v);
  void Signed(int64_t v) {
    Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
  }
  void U64(uint64_t v);
  void Bytes(std::span<const uint8_t> b);  // length, then the bytes
  void String(const std::string& s) {
    Bytes({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  }
  std::vector<uint8_t> bytes;
};

// Reads records' parts from bytes it does not own; past the end or on a malformed part it
// fails once and for all, returns zeros, and says why in error().
class JournalReader {
 public:
  explicit JournalReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t U8();
  uint64_t Varint();
  int64_t Signed() {
    uint64_t v = Varint();
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
  }
  uint64_t U64();
  std::span<const uint8_t> Bytes();
  std::string String();
  bool AtEnd() const { return at_ == bytes_.size(); }
  int Peek() const { return at_ < bytes_.size() ? bytes_[at_] : -1; }
  size_t Position() const { return at_; }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    at_ = bytes_.size();
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  std::string error_;
};

// What the header holds.
struct JournalHeader {
  std::string gameVersion;
  StateLayout layout;
  std::vector<uint8_t> snapshot;  // the state the journal starts from
  uint64_t startMs = 0;           // the window clock at that state; events count from it
  // "recorded by Tillo 0.55 (journal format 1)", for a journal this build cannot replay
  std::string Origin() const;
};

// Writes this build's format and state layout.
void WriteHeader(JournalWriter& w, const std::string& gameVersion, uint32_t stateFields,
                 std::span<const uint8_t> snapshot, uint64_t startMs);
// Checks magic and format and reads the header; the reader stands at the first record after
// it. An error names what is wrong. Every format starts with the magic, the format and the game
// version, so that a journal of a format this build does not read can still be named.
std::optional<JournalHeader> ReadHeader(JournalReader& r);

// The end record: the final state's hash and the checksum of every byte before the record.
void WriteEnd(JournalWriter& w, uint64_t stateHash);
// True when `bytes` ends in an end record whose checksum fits; else `error` says why.
bool CheckEnd(std::span<const uint8_t> bytes, uint64_t& stateHash, std::string& error);
inline constexpr size_t kEndRecordSize = 1 + 8 + 8;

// `text` safe for a terminal: control characters (also C1 and the bytes of broken UTF-8) as
// \xNN, so a journal's or a peer's strings cannot move the cursor or retitle the window.
std::string Printable(std::string_view text);

}  // namespace tillo
