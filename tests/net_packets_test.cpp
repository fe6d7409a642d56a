/*
 * Checks the network layer's pieces on their own: packets encoded and decoded on the side that
 * receives each type, malformed byte strings that decoding must drop, address text split into a
 * name and a port, and the host's keyboard, which mixes its own held keys with wishes sent by
 * remote machines. Decode takes a flag saying whether the host is the reader, and each packet type
 * is accepted on one side only. The keyboard tests share a fixture whose NetKeyboard reads a
 * headless platform's held keys and the game state's screen and key sets. They then feed wishes
 * and samples in the order a host would.
 */
#include <gtest/gtest.h>

#include "headless_platform.h"
#include "net/net_join.h"
#include "net/net_keyboard.h"
#include "net/protocol.h"

namespace tillo::test {
namespace {

// Builds a byte string from ints so cases can mix constants and character literals; each value
// keeps only its low eight bits.
std::vector<uint8_t> Raw(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Packets of the types the host reads and of the types a joiner reads each go through Encode and
// Decode, and then through Decode for the wrong side, which must fail.
TEST(NetPackets, EachTypeReadsBackOnItsSide) {
  Packet keys{.type = PacketType::Keys, .sequence = 300, .wishes = {{1, 0x1F}, {3, 0x02}}};
  Packet hello{.type = PacketType::Hello, .gameVersion = "0.55", .localSets = 2};
  Packet journal{.type = PacketType::Journal, .sequence = 7, .bytes = {2, 40, 0}};
  Packet welcome{.type = PacketType::Welcome, .places = 0b0110, .bytes = {1, 2, 3}};
  Packet hash{
      .type = PacketType::Journal, .sequence = 8, .hasHash = true, .hash = 0x0123456789ABCDEFull};
  Packet refused{.type = PacketType::Refused, .gameVersion = "0.55", .reason = RefuseReason::Full};
  // A machine that watches: its hello asks for no place, its welcome gives none.
  Packet watch{.type = PacketType::Hello, .gameVersion = "0.55", .localSets = 0};
  Packet watching{.type = PacketType::Welcome, .places = 0, .bytes = {1, 2, 3}};
  Packet crowded{
      .type = PacketType::Refused, .gameVersion = "0.55", .reason = RefuseReason::Crowded};
  // Carries three earlier samples, each further back than the one before; the cases below drop a
  // Keys packet with four, and one whose offsets do not grow.
  Packet timedKeys{.type = PacketType::Keys,
                   .sequence = 301,
                   .wishes = {{1, 0x01}, {2, 0x10}},
                   .sampleMs = 86'400'013,
                   .earlier = {{120, {0x02, 0}}, {240, {0, 0x1F}}, {800, {0x04, 0x08}}}};
  // A negative lead checks that keysEarlyMs keeps its sign through encoding.
  Packet early{.type = PacketType::Journal,
               .sequence = 9,
               .bytes = {2, 40, 0},
               .hasEarly = true,
               .keysEarlyMs = -37};
  // Another protocol's hello must be read to be answered, and the answer in its protocol.
  Packet oldHello{.type = PacketType::Hello, .protocol = 1, .gameVersion = "0.56", .localSets = 1};
  // Both carry protocol 1, so reading them shows a hello and a refusal of protocol 1 are still
  // decoded, while the cases below drop Keys of another protocol and a hello of protocol 0.
  Packet oldRefusal{.type = PacketType::Refused, .protocol = 1, .gameVersion = "0.57"};
  for (const Packet& p : {keys, hello, watch, timedKeys, oldHello}) {
    auto got = Decode(Encode(p), true);
    ASSERT_TRUE(got) << int(p.type);
    EXPECT_EQ(got->protocol, p.protocol);
    EXPECT_EQ(got->sequence, p.sequence);
    EXPECT_EQ(got->wishes, p.wishes);
    EXPECT_EQ(got->sampleMs, p.sampleMs);
    EXPECT_EQ(got->earlier, p.earlier);
    EXPECT_EQ(got->localSets, p.localSets);
    EXPECT_FALSE(Decode(Encode(p), false)) << "a host's packet type read by a joiner";
  }
  for (const Packet& p : {journal, welcome, hash, refused, watching, crowded, early, oldRefusal}) {
    auto got = Decode(Encode(p), false);
    ASSERT_TRUE(got) << int(p.type);
    EXPECT_EQ(got->protocol, p.protocol);
    // The first encoded byte is the protocol number, for every joiner-side packet including the
    // protocol 1 refusal.
    EXPECT_EQ(Encode(p)[0], p.protocol);
    EXPECT_EQ(got->hasEarly, p.hasEarly);
    EXPECT_EQ(got->keysEarlyMs, p.keysEarlyMs);
    EXPECT_EQ(got->bytes, p.bytes);
    EXPECT_EQ(got->places, p.places);
    EXPECT_EQ(got->sequence, p.sequence);
    EXPECT_EQ(got->hasHash, p.hasHash);
    EXPECT_EQ(got->hash, p.hash);
    EXPECT_EQ(got->reason, p.reason);
    EXPECT_FALSE(Decode(Encode(p), true)) << "a joiner's packet type read by the host";
  }
}

TEST(NetPackets, BadPacketsAreDropped) {
  // A valid Keys packet padded with zero bytes to one past kMaxToHostBytes, so its size is its
  // only fault.
  std::vector<uint8_t> tooLong = Encode({.type = PacketType::Keys, .wishes = {{0, 1}}});
  tooLong.resize(kMaxToHostBytes + 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool toHost;
  } cases[] = {
      {"empty", {}, true},
      {"protocol byte only", Raw({kNetProtocol}), true},
      {"other protocol", Raw({kNetProtocol + 1, 4, 1, 1, 0, 1}), true},
      {"keys of the previous protocol", Raw({kNetProtocol - 1, 4, 1, 1, 0, 1}), true},
      {"hello of protocol 0", Raw({0, 1, 4, '0', '.', '5', '6', 1}), true},
      {"unknown type", Raw({kNetProtocol, 6, 0}), false},
      {"type zero", Raw({kNetProtocol, 0}), false},
      {"keys: place 4", Raw({kNetProtocol, 4, 1, 0, 1, 4, 1, 0}), true},
      {"keys: wish bit 5", Raw({kNetProtocol, 4, 1, 0, 1, 0, 0x20, 0}), true},
      {"keys: no places", Raw({kNetProtocol, 4, 1, 0, 0, 0}), true},
      {"keys: five places", Raw({kNetProtocol, 4, 1, 0, 5, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0}), true},
      {"keys: one place twice", Raw({kNetProtocol, 4, 1, 0, 2, 2, 1, 2, 1, 0}), true},
      {"keys: cut short", Raw({kNetProtocol, 4, 1, 0, 2, 0, 1}), true},
      {"keys: trailing byte", Raw({kNetProtocol, 4, 1, 0, 1, 0, 1, 0, 0}), true},
      {"keys: sequence over 32 bits",
       Raw({kNetProtocol, 4, 0x80, 0x80, 0x80, 0x80, 0x10, 0, 1, 0, 1, 0}), true},
      {"keys: endless varint",
       Raw({kNetProtocol, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       true},
      {"keys: oversized", tooLong, true},
      {"keys: sample past the clock's range",
       Raw({kNetProtocol, 4, 1, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 1, 0, 1, 0}), true},
      {"keys: earlier wishes without a sample", Raw({kNetProtocol, 4, 1, 0, 1, 0, 1, 1, 120, 0}),
       true},
      {"keys: four earlier samples",
       Raw({kNetProtocol, 4, 1, 0xE8, 0x07, 1, 0, 1, 4, 100, 0, 101, 0, 102, 0, 103, 0}), true},
      {"keys: earlier samples not each further back",
       Raw({kNetProtocol, 4, 1, 0xE8, 0x07, 1, 0, 1, 2, 120, 0, 120, 0}), true},
      {"keys: an earlier sample beyond any lead",
       Raw({kNetProtocol, 4, 1, 0xE8, 0x07, 1, 0, 1, 1, 0xA1, 0x06, 0}), true},
      {"keys: an earlier sample before the clock's start",
       Raw({kNetProtocol, 4, 1, 100, 1, 0, 1, 1, 120, 0}), true},
      {"keys: earlier wish bit 5", Raw({kNetProtocol, 4, 1, 0xE8, 0x07, 1, 0, 1, 1, 120, 0x20}),
       true},
      {"keys: earlier wishes cut short",
       Raw({kNetProtocol, 4, 1, 0xE8, 0x07, 2, 0, 1, 1, 1, 1, 120, 0}), true},
      {"hello: five key sets", Raw({kNetProtocol, 1, 4, '0', '.', '5', '5', 5}), true},
      {"hello: string longer than the packet", Raw({kNetProtocol, 1, 100, '0', 1}), true},
      {"welcome: place bit 4", Raw({kNetProtocol, 2, 0x10, 1, 0}), false},
      {"refused: unknown reason", Raw({kNetProtocol, 3, 4, 0}), false},
      {"refused: reason zero", Raw({kNetProtocol, 3, 0, 0}), false},
      {"journal: no records, no hash", Raw({kNetProtocol, 5, 0, 0, 0, 0}), false},
      {"journal: hash flag 2", Raw({kNetProtocol, 5, 0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       false},
      {"journal: hash of seven bytes", Raw({kNetProtocol, 5, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7}), false},
      {"journal: no hash flag", Raw({kNetProtocol, 5, 0, 1, 2}), false},
      {"journal: early flag 2", Raw({kNetProtocol, 5, 0, 1, 2, 0, 2, 0}), false},
      {"journal: early by more than a minute",
       Raw({kNetProtocol, 5, 0, 1, 2, 0, 1, 0xC2, 0xA9, 0x07}), false},
  };
  // Each case is decoded on the side named by toHost, the side that would otherwise read its type,
  // so a drop comes from the bytes and not from the direction.
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes, c.toHost)) << c.name;
  // The cases differ from packets that are read by the one fault they name.
  EXPECT_TRUE(Decode(Raw({kNetProtocol, 4, 1, 0, 1, 0, 1, 0}), true));
  EXPECT_TRUE(Decode(Raw({kNetProtocol, 4, 1, 0xE8, 0x07, 2, 0, 1, 1, 1, 1, 120, 0, 0x1F}), true));
  EXPECT_TRUE(Decode(Raw({kNetProtocol, 5, 0, 1, 2, 0, 1, 0xC0, 0xA9, 0x07}), false));
}

// Ports must be 1 to 65535 and all digits; an empty text, an empty name or an empty port after the
// colon fails, and text with no colon takes kDefaultPort.
TEST(NetPackets, AddressesSplitIntoNameAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    uint16_t port;
  } cases[] = {
      {"example.org", true, "example.org", kDefaultPort},
      {"10.0.0.2:24861", true, "10.0.0.2", 24861},
      {"host:1", true, "host", 1},
      {"host:65535", true, "host", 65535},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {"host:12a", false, "", 0},
      {":24860", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string name;
    uint16_t port = 0;
    // ASSERT stops the test at the first wrong verdict; for texts expected to fail, name and port
    // are not compared.
    ASSERT_EQ(SplitHostPort(c.text, name, port), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

// The host's keyboard in a round, with place 0 played here and places 1..3 elsewhere, default
// keys.
class NetKeyboardTest : public ::testing::Test {
 protected:
  // Every place gets its default key set before Attach, and SetLocalPlaces(1) leaves only the
  // first place played on this machine.
  NetKeyboardTest() {
    state.GameScreen = scrPlay;
    for (int p = 0; p < kPlayers; ++p) state.Players[p].Keys = kKeys[p];
    keys.Attach(state);
    keys.SetLocalPlaces(1);
  }
  // Tests the high bit of the key state, the bit that marks a held key.
  bool Down(int vk) { return (keys.GetKeyState(vk) & 0x8000) != 0; }

  // Each row is one place's keys in wish-bit order: bit 0 is the first key (left), bit 1 right,
  // bit 2 up, bit 4 the last (bomb). For example, place 2 wishing 0b10000 holds key 65.
  static constexpr std::array<std::array<uint16_t, kKeysPerPlayer>, kPlayers> kKeys{
      {{74, 76, 73, 75, 163}, {37, 39, 38, 40, 162}, {68, 71, 82, 70, 65}, {90, 78, 86, 85, 66}}};
  // devices is declared before keys, so it is constructed first and can be handed to keys'
  // constructor.
  HeadlessPlatform devices;
  GameState state;
  NetKeyboard keys{devices};
};

TEST_F(NetKeyboardTest, RemotePlacesAnswerTheirMachinesWishesOnly) {
  devices.keysDown = {74, 39, 13};  // here: place 0's left, place 1's right, Enter
  keys.SetWishes(1, 0b00001);       // place 1's machine: left
  keys.SetWishes(2, 0b10000);       // place 2's machine: bomb
  EXPECT_TRUE(Down(74)) << "a local place's key reads the keyboard";
  EXPECT_TRUE(Down(13)) << "a key no place uses reads the keyboard";
  EXPECT_TRUE(Down(37)) << "place 1's left, from its machine";
  // A remote place's keys follow only its machine's wishes: 39 is held here, but place 1's machine
  // wished only left, so 39 reads up.
  EXPECT_FALSE(Down(39)) << "place 1's right is held here, not on its machine";
  EXPECT_TRUE(Down(65)) << "place 2's bomb";
  EXPECT_FALSE(Down(90)) << "place 3: nobody";
  keys.Free(1);
  EXPECT_FALSE(Down(37)) << "a freed place stands still";
}

// A machine running ahead sends its wishes before the host's sample they are for: they wait for
// it, and the samples before it read the latest wishes as ever.
TEST_F(NetKeyboardTest, WishesForASampleWaitForThatSample) {
  keys.SetWishes(1, 0b00010);              // right, the newest untimed
  // The timed wishes are given out of order, 1240 before 1120; each waits for its own sample
  // rather than for its arrival.
  keys.SetSampleWishes(1, 1240, 0b00001);  // left, two samples ahead
  keys.SetSampleWishes(1, 1120, 0b00100);  // up, the next sample
  // No timed wish names sample 1000, so the untimed latest, right, answers.
  keys.BeginSample(1000);
  EXPECT_TRUE(Down(39)) << "a sample nobody sent wishes for reads the latest";
  keys.SampleDone();
  // At 1120 the timed up replaces right; at 1240 up is gone again and left answers.
  keys.BeginSample(1120);
  EXPECT_TRUE(Down(38)) << "the next sample's up";
  EXPECT_FALSE(Down(39)) << "and not the latest right";
  keys.SampleDone();
  keys.BeginSample(1240);
  EXPECT_TRUE(Down(37));
  EXPECT_FALSE(Down(38));
  keys.SampleDone();
  // Eight samples are kept per place; a ninth makes room by the oldest.
  for (uint64_t s = 1; s <= 9; ++s) keys.SetSampleWishes(2, 2000 + 120 * s, 0b10000);
  keys.BeginSample(2120);
  // Place 2 never had untimed wishes, so with 2120's entry gone its bomb reads up.
  EXPECT_FALSE(Down(65)) << "the oldest made room";
  keys.SampleDone();
  keys.BeginSample(3080);
  EXPECT_TRUE(Down(65)) << "the newest was kept";
  keys.Free(2);
  EXPECT_FALSE(Down(65)) << "a freed place's waiting wishes go with it";
}

TEST_F(NetKeyboardTest, AShortPressCountsUntilASampleHasReadIt) {
  keys.SetWishes(1, 0b00010);
  keys.SetWishes(1, 0);  // released before the host's sample
  // Both the press and the release come before any SampleDone, so the press still reads held until
  // one sample has finished.
  EXPECT_TRUE(Down(39));
  keys.SampleDone();
  EXPECT_FALSE(Down(39));
}

// A joined machine's bomb key once walked the host's menu down to "Exit" and ended its program.
TEST_F(NetKeyboardTest, OutsideARoundOnlyTheHostsKeyboardAnswers) {
  struct Case {
    const char* name;
    uint8_t screen;
    bool editor;
  } cases[] = {
      {"title", scrTitle, false},
      {"main menu", scrMainMenu, false},
      {"round set-up", scrRoundSetup, false},
      {"winner", scrWinner, false},
      {"editor", scrPlay, true},
  };
  // Each case sets only the screen and the editor flag, then the same held key and wishes. Remote
  // wishes never answer there, while key 39 held here reads down even though it belongs to remote
  // place 1.
  for (const Case& c : cases) {
    state.GameScreen = c.screen;
    state.EditorMode = c.editor;
    devices.keysDown = {39};     // here: place 1's right
    keys.SetWishes(1, 0b10001);  // place 1's machine: left and bomb
    keys.SetWishes(2, 0b00100);  // place 2's machine: up
    EXPECT_FALSE(Down(37)) << c.name << ": place 1's left from its machine";
    EXPECT_FALSE(Down(162)) << c.name << ": place 1's bomb from its machine";
    EXPECT_FALSE(Down(82)) << c.name << ": place 2's up from its machine";
    EXPECT_TRUE(Down(39)) << c.name << ": the host's own key, though place 1's";
  }
}

TEST_F(NetKeyboardTest, WithoutANetworkEveryPlaceReadsTheKeyboard) {
  // With every place local, place 1's wishes are ignored and only the keyboard counts: 39 held
  // here reads down, and 37, only wished, reads up.
  keys.SetLocalPlaces(kPlayers);
  devices.keysDown = {39};
  keys.SetWishes(1, 0b00001);
  EXPECT_TRUE(Down(39));
  EXPECT_FALSE(Down(37));
}

}  // namespace
}  // namespace tillo::test
