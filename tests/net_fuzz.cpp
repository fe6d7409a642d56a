// Fuzz target for what a peer's bytes reach first: the packet decoder (both sides) and a joined
// machine's live replay (a welcome's journal header, then journal records after a real header).
// Built in the sanitizer build. Built by clang it is a libFuzzer target; else a small driver of
// its own runs it on real packets and records, mutated at random for a given time:
//   net_fuzz [SECONDS [SEED]]                    (the driver; CTest runs it for 3 s)
//   net_fuzz -max_total_time=600 CORPUS_DIR      (libFuzzer)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "journal/replayer.h"
#include "net/protocol.h"
#include "net_machines.h"

namespace tillo::test {
namespace {

// A real stream: a host's header, and the records of its start, menus and a round after it.
struct Stream {
  std::vector<uint8_t> header, records;
};

Stream Record() {
  Session s;
  Machine& m = s.host;
  m.recorder.StartStream();
  m.recorder.TakeStream();
  Stream out{.header = m.recorder.StreamHeader()};
  m.net.OnButtonClick(1);
  for (int i = 0; i < 600; ++i) {
    s.HostKeys();
    if (m.game.GameScreen == scrPlay) m.devices.keysDown = {kLeftJ, kRightCtrl};
    m.Advance(10);
  }
  out.records = m.recorder.TakeStream();
  return out;
}

const Stream& Recorded() {
  static const Stream stream = Record();  // the fuzzer calls in again and again: made once
  return stream;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "net_fuzz: %s\n", what);
  std::abort();
}

}  // namespace
}  // namespace tillo::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillo;
  std::span<const uint8_t> in(data, size);
  for (bool toHost : {true, false}) {
    if (std::optional<Packet> p = Decode(in, toHost)) {
      std::optional<Packet> again = Decode(Encode(*p), toHost);
      test::Check(again && Encode(*again) == Encode(*p), "a packet read does not read back");
    }
  }
  NullOutputs nothing;
  Replayer welcome(nothing.outputs());
  welcome.BeginLive(in);
  Replayer live(nothing.outputs());
  test::Check(live.BeginLive(test::Recorded().header), "the recorded header does not begin");
  // In two packets, as a host's stream comes.
  if (live.Feed(in.first(size / 2))) live.Feed(in.subspan(size / 2));
  return 0;
}

#ifndef TILLO_LIBFUZZER
namespace tillo::test {
namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  const Stream& s = Recorded();
  std::vector<std::vector<uint8_t>> seeds{s.header, s.records};
  for (size_t at = 0; at + 64 <= s.records.size(); at += s.records.size() / 16 + 1) {
    seeds.emplace_back(s.records.begin() + at, s.records.begin() + at + 64);
  }
  for (const Packet& p : {
           Packet{.type = PacketType::Hello, .gameVersion = "0.55", .localSets = 2},
           Packet{.type = PacketType::Keys, .sequence = 300, .wishes = {{1, 0x1F}, {3, 2}}},
           Packet{.type = PacketType::Welcome, .places = 0b0110, .bytes = s.header},
           Packet{.type = PacketType::Refused, .gameVersion = "0.55"},
           Packet{.type = PacketType::Journal, .sequence = 7, .bytes = s.records},
           Packet{.type = PacketType::Journal, .sequence = 8, .hasHash = true, .hash = 42},
       }) {
    seeds.push_back(Encode(p));
  }
  return seeds;
}

std::vector<uint8_t> Mutated(const std::vector<std::vector<uint8_t>>& seeds, std::mt19937& random) {
  std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
  for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
    size_t at = bytes.empty() ? 0 : random() % bytes.size();
    switch (random() % 5) {
      case 0:  // a byte changed
        if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1 + random() % 255);
        break;
      case 1:  // cut
        bytes.resize(at);
        break;
      case 2:  // bytes put in
        bytes.insert(bytes.begin() + static_cast<long>(at), 1 + random() % 8,
                     static_cast<uint8_t>(random()));
        break;
      case 3: {  // a piece of another seed spliced in
        const std::vector<uint8_t>& other = seeds[random() % seeds.size()];
        size_t from = other.empty() ? 0 : random() % other.size();
        size_t length = std::min<size_t>(other.size() - from, 1 + random() % 64);
        bytes.insert(bytes.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                     other.begin() + static_cast<long>(from + length));
        break;
      }
      default:  // an extreme number where one was
        if (at + 5 <= bytes.size()) {
          for (size_t i = at; i < at + 4; ++i) bytes[i] = 0xFF;
          bytes[at + 4] = 0x0F;
        }
        break;
    }
  }
  return bytes;
}

}  // namespace
}  // namespace tillo::test

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  double seconds = argc > 1 ? std::atof(argv[1]) : 3;
  std::mt19937 random(argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1);
  std::vector<std::vector<uint8_t>> seeds = tillo::test::Seeds();
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size()), ++runs;
  while (Clock::now() < end) {
    std::vector<uint8_t> bytes = tillo::test::Mutated(seeds, random);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++runs;
  }
  std::printf("net_fuzz: %llu inputs in %.0f s\n", static_cast<unsigned long long>(runs), seconds);
  return 0;
}
#endif
