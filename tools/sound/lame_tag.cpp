#include "lame_tag.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tillo::sound {
namespace {

// CRC-16 with the polynomial 0x8005, bits reflected, start 0: the checksum the tag carries.
uint16_t Crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// Offsets inside the LAME extension, counted from its "LAME" version string.
constexpr size_t kDelayPadding = 21;  // 12 bits delay, 12 bits padding
constexpr size_t kTagCrc = 34;
constexpr int kMaxTrim = 0xFFF;

}  // namespace

void ExtendLameTrim(const std::string& path, int frames) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto fail = [&path](const std::string& why) { throw std::runtime_error(path + ": " + why); };

  size_t frame = 0;
  if (bytes.size() > 10 && std::memcmp(bytes.data(), "ID3", 3) == 0) {
    // Skip an ID3v2 tag: its size is stored in 7-bit bytes.
    frame = 10 + (static_cast<size_t>(bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 |
                  (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
  }
  if (frame + 4 > bytes.size() || bytes[frame] != 0xFF || (bytes[frame + 1] & 0xE0) != 0xE0)
    fail("does not start with an MP3 frame");

  // The Xing or Info header sits behind the side information; look for it in the first frame.
  size_t xing = 0;
  for (size_t i = frame + 4; i + 8 <= bytes.size() && i < frame + 64; ++i) {
    if (std::memcmp(&bytes[i], "Xing", 4) == 0 || std::memcmp(&bytes[i], "Info", 4) == 0) {
      xing = i;
      break;
    }
  }
  if (xing == 0) fail("has no Xing/Info header");
  const uint32_t flags = static_cast<uint32_t>(bytes[xing + 4]) << 24 | bytes[xing + 5] << 16 |
                         bytes[xing + 6] << 8 | bytes[xing + 7];
  size_t lame = xing + 8;
  if (flags & 1) lame += 4;    // frame count
  if (flags & 2) lame += 4;    // byte count
  if (flags & 4) lame += 100;  // seek table
  if (flags & 8) lame += 4;    // quality
  if (lame + kTagCrc + 2 > bytes.size() || std::memcmp(&bytes[lame], "LAME", 4) != 0)
    fail("has no LAME tag");

  // Only touch a tag whose checksum proves the layout is the one understood here.
  const size_t crcAt = lame + kTagCrc;
  const uint16_t stored = static_cast<uint16_t>(bytes[crcAt] << 8 | bytes[crcAt + 1]);
  if (Crc16(&bytes[frame], crcAt - frame) != stored) fail("LAME tag checksum does not match");

  uint8_t* field = &bytes[lame + kDelayPadding];
  const int delay = field[0] << 4 | field[1] >> 4;
  const int padding = (field[1] & 0x0F) << 8 | field[2];
  const int newDelay = delay + frames, newPadding = padding + frames;
  if (frames < 0 || newDelay > kMaxTrim || newPadding > kMaxTrim)
    fail("delay and padding cannot grow by " + std::to_string(frames));
  field[0] = static_cast<uint8_t>(newDelay >> 4);
  field[1] = static_cast<uint8_t>((newDelay & 0x0F) << 4 | newPadding >> 8);
  field[2] = static_cast<uint8_t>(newPadding & 0xFF);
  const uint16_t crc = Crc16(&bytes[frame], crcAt - frame);
  bytes[crcAt] = static_cast<uint8_t>(crc >> 8);
  bytes[crcAt + 1] = static_cast<uint8_t>(crc & 0xFF);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tillo::sound
