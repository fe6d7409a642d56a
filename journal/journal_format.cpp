/*
 * Encodes and decodes the journal's parts at byte level. The writer appends single bytes, 64-bit
 * words low byte first, varints of seven bits per byte, and length-prefixed byte strings. The
 * reader takes them back in the same order; after its first failure it keeps the reason and yields
 * zeros. The header and the end record are built from these parts, and the end record closes with
 * an FNV-1a checksum of every byte before it.
 */
#include "journal/journal_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tillo {

const char* TagName(Tag tag) {
  switch (tag) {
    case Tag::Create:
      return "start of the game";
    case Tag::Timer:
      return "timer tick";
    case Tag::KeyDown:
      return "key press";
    case Tag::MouseDown:
      return "mouse click";
    case Tag::ComboBox1:
      return "language choice";
    case Tag::Button:
      return "button click";
    case Tag::CheckBox1:
      return "full-screen check box";
    case Tag::GameOption:
      return "game option";
    case Tag::Keys:
      return "key states";
    case Tag::JoyCaps:
      return "joystick capabilities";
    case Tag::JoyPos:
      return "joystick position";
    case Tag::Read:
      return "file read";
    case Tag::Exists:
      return "file check";
    case Tag::Replace:
      return "file save";
    case Tag::Folder:
      return "program folder";
    case Tag::LangId:
      return "system language";
    case Tag::Counter:
      return "random seed";
    case Tag::DisplayInit:
      return "display start";
    case Tag::ImageAdd:
      return "picture load";
    case Tag::Hash:
      return "state check";
    case Tag::End:
      return "end of the journal";
  }
  return "unknown record";
}

// Each byte is mixed in before the multiply. Passing a previous result as `hash` continues one
// hash over bytes split across calls.
uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t hash) {
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The low seven bits go first, with the high bit set on every byte but the last. Example: 300
// (0x12C) gives 0xAC (0x2C with the high bit), then 0x02. Values below 128 take one byte; a full
// 64-bit value takes ten.
void JournalWriter::Varint(uint64_t v) {
  while (v >= 0x80) {
    bytes.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  bytes.push_back(static_cast<uint8_t>(v));
}

void JournalWriter::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void JournalWriter::Bytes(std::span<const uint8_t> b) {
  Varint(b.size());
  bytes.insert(bytes.end(), b.begin(), b.end());
}

uint8_t JournalReader::U8() {
  if (at_ >= bytes_.size()) {
    Fail("the journal ends in the middle of a record");
    return 0;
  }
  return bytes_[at_++];
}

// A failed U8 yields 0, and its clear high bit ends the loop, so a cut-short number returns early
// and only ok() shows the failure. Ten bytes cover 64 bits; if the tenth is still marked as
// continued, the read fails.
uint64_t JournalReader::Varint() {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t b = U8();
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
  Fail("a number in the journal is too long");
  return 0;
}

uint64_t JournalReader::U64() {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
  return v;
}

// The size is compared with what remains rather than added to at_, so a huge stated size cannot
// overflow the sum. The returned span points into the reader's bytes.
std::span<const uint8_t> JournalReader::Bytes() {
  uint64_t size = Varint();
  if (size > bytes_.size() - at_) {
    Fail("the journal ends in the middle of a record");
    return {};
  }
  std::span<const uint8_t> b = bytes_.subspan(at_, size);
  at_ += size;
  return b;
}

std::string JournalReader::String() {
  std::span<const uint8_t> b = Bytes();
  return {b.begin(), b.end()};
}

std::string JournalHeader::Origin() const {
  return "recorded by Tillo " + gameVersion + " (journal format " + std::to_string(layout.format) +
         ")";
}

void WriteHeader(JournalWriter& w, const std::string& gameVersion, uint32_t stateFields,
                 std::span<const uint8_t> snapshot, uint64_t startMs) {
  w.bytes.insert(w.bytes.end(), std::begin(kJournalMagic), std::end(kJournalMagic));
  w.U8(kJournalFormat);
  w.String(gameVersion);
  w.Varint(stateFields);
  w.Bytes(snapshot);
  w.Varint(startMs);
}

// The magic, format and version are read before the format is judged, so Origin can name a journal
// this build cannot read. A format-1 journal stores no field count, so kFirstFormatFields is used
// instead.
std::optional<JournalHeader> ReadHeader(JournalReader& r) {
  for (char c : kJournalMagic) {
    if (r.U8() != static_cast<uint8_t>(c)) {
      r.Fail("not a Tillo journal");
      return std::nullopt;
    }
  }
  JournalHeader h;
  h.layout.format = r.U8();
  h.gameVersion = r.String();
  if (!r.ok()) return std::nullopt;
  if (h.layout.format == 0 || h.layout.format > kJournalFormat) {
    r.Fail(h.Origin() + ", a format this version cannot read");
    return std::nullopt;
  }
  uint64_t fields = h.layout.format == 1 ? kFirstFormatFields : r.Varint();
  if (r.ok() && (fields == 0 || fields > UINT32_MAX)) {
    r.Fail(h.Origin() + ": its state layout is damaged");
    return std::nullopt;
  }
  h.layout.fields = static_cast<uint32_t>(fields);
  std::span<const uint8_t> snapshot = r.Bytes();
  if (!r.ok()) return std::nullopt;
  h.snapshot.assign(snapshot.begin(), snapshot.end());
  h.startMs = r.Varint();
  if (!r.ok()) return std::nullopt;
  return h;
}

// The checksum is taken before the tag is appended, so it covers exactly the bytes that CheckEnd
// hashes.
void WriteEnd(JournalWriter& w, uint64_t stateHash) {
  uint64_t checksum = Fnv1a(w.bytes);
  w.U8(static_cast<uint8_t>(Tag::End));
  w.U64(stateHash);
  w.U64(checksum);
}

// The end record is found from the last 17 bytes, without walking the records. Example: in a
// 100-byte journal the tag is byte 83, the hash is bytes 84 to 91, and the checksum is bytes 92 to
// 99. The checksum must equal Fnv1a of bytes 0 to 82. `stateHash` is set even when false is
// returned.
bool CheckEnd(std::span<const uint8_t> bytes, uint64_t& stateHash, std::string& error) {
  if (bytes.size() < kEndRecordSize ||
      bytes[bytes.size() - kEndRecordSize] != static_cast<uint8_t>(Tag::End)) {
    error = "the journal is cut short (no end record)";
    return false;
  }
  JournalReader end(bytes.subspan(bytes.size() - kEndRecordSize + 1));
  stateHash = end.U64();
  uint64_t checksum = end.U64();
  if (checksum != Fnv1a(bytes.first(bytes.size() - kEndRecordSize))) {
    error = "the journal is damaged (its checksum does not fit)";
    return false;
  }
  return true;
}

namespace {

constexpr uint32_t kShortestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};  // UTF-8, by bytes

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  auto escape = [&out](uint8_t byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
  };
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        escape(byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    // A UTF-8 sequence passes whole when it is well formed, shortest, and not a C1 control.
    size_t length = byte > 0xF4 ? 0 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    // The lead byte keeps 7 minus length payload bits. Example: C3 A9 gives 0x03 << 6 | 0x29 =
    // 0xE9, which passes whole.
    uint32_t code = length ? byte & (0x7F >> length) : 0;
    for (size_t k = 1; k < length; ++k) {
      auto next = i + k < text.size() ? static_cast<uint8_t>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms fail here, as do code points below 0xA0 (the C1 controls), those past
    // U+10FFFF, and surrogates. Example: C2 85 decodes to 0x85 and fails, so C2 is escaped; then
    // 85, having no length of its own, is escaped too.
    bool whole = length && code >= kShortestOfLength[length] && code >= 0xA0 && code <= 0x10FFFF &&
                 (code < 0xD800 || code > 0xDFFF);
    if (!whole) {
      // Only the lead byte is escaped, so a valid sequence right after a broken one still passes.
      escape(byte);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace tillo
