// Games found without an address: the query and answer datagrams, hosts answering on loopback,
// and the joining machine's list.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "net/discovery.h"
#include "net_machines.h"

namespace tillo::test {
namespace {

// Builds an answer through the real encoder, with default values the tests can override one at a
// time.
std::vector<uint8_t> Answer(const std::string& name = "kitchen", uint8_t free = 2,
                            const std::string& version = kVersion, uint16_t port = 24860) {
  return EncodeAnswer({.name = name, .freePlaces = free, .version = version, .port = port});
}

// An answer as a hostile sender could write it: nothing cut, nothing checked.
std::vector<uint8_t> RawAnswer(uint16_t port, uint8_t free, const std::string& version,
                               const std::string& name) {
  // The layout is four magic bytes, protocol byte 1, the port high byte first, the free places,
  // the version's length and bytes, then the name's length and bytes. With version "0.55" and name
  // "kitchen", the version starts at byte 9, the name's length is byte 13 and the name starts at
  // byte 14.
  std::vector<uint8_t> b = {'T',
                            'i',
                            'l',
                            '!',
                            1,
                            static_cast<uint8_t>(port >> 8),
                            static_cast<uint8_t>(port),
                            free,
                            static_cast<uint8_t>(version.size())};
  b.insert(b.end(), version.begin(), version.end());
  b.push_back(static_cast<uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// A query has exactly kQueryBytes bytes: the magic, the protocol at byte 4, then zero padding to
// the end. Each case below changes one of these.
TEST(DiscoveryPackets, OnlyTheQueryWeWriteIsAQuery) {
  std::vector<uint8_t> query = EncodeQuery();
  EXPECT_EQ(query.size(), kQueryBytes);
  EXPECT_TRUE(IsQuery(query));
  auto changed = [&](size_t at, uint8_t to) {
    std::vector<uint8_t> q = query;
    q[at] = to;
    return q;
  };
  std::vector<uint8_t> longer = query, shorter(query.begin(), query.end() - 1);
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte short", shorter},
      {"one byte long", longer},
      {"another magic", changed(0, 'X')},
      {"another protocol", changed(4, 2)},
      {"padding not zero", changed(kQueryBytes - 1, 1)},
      {"an answer", Answer()},
  };
  // An answer is refused too, even though it begins with the same magic.
  for (const Case& c : cases) EXPECT_FALSE(IsQuery(c.bytes)) << c.name;
}

TEST(DiscoveryPackets, AnAnswerCarriesTheGameAndIsNeverLongerThanAQuery) {
  std::optional<FoundGameInfo> got = DecodeAnswer(Answer("kitchen", 3, "0.55", 4242));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "kitchen");
  EXPECT_EQ(got->freePlaces, 3);
  EXPECT_EQ(got->version, "0.55");
  EXPECT_EQ(got->port, 4242);

  // The longest name and version there are: cut to fit, still an answer.
  std::vector<uint8_t> longest = Answer(std::string(300, 'n'), 4, std::string(40, '9'));
  EXPECT_LE(longest.size(), kQueryBytes);
  got = DecodeAnswer(longest);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->version, std::string(16, '9'));
  EXPECT_EQ(got->name, std::string(kQueryBytes - 10 - 16, 'n'));
  // A host name with bytes the list cannot show is told with them replaced.
  got = DecodeAnswer(Answer("k\x01t\xc3\xa4"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "k?t??");
}

TEST(DiscoveryPackets, BrokenAnswersAreRejected) {
  std::vector<uint8_t> good = RawAnswer(24860, 2, "0.55", "kitchen");
  // Matching the encoder byte for byte shows that RawAnswer's layout is the real one, so the
  // single-byte changes below hit the fields named in the cases.
  ASSERT_EQ(good, Answer("kitchen", 2, "0.55"));
  ASSERT_TRUE(DecodeAnswer(good));
  // Every cut answer is refused, from 0 bytes up to one byte short.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(DecodeAnswer({good.data(), n})) << "cut to " << n << " bytes";
  }
  auto changed = [&](size_t at, uint8_t to) {
    std::vector<uint8_t> a = good;
    a[at] = to;
    return a;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back('x');
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a byte after the name", trailing},
      {"longer than a query", RawAnswer(24860, 2, "0.55", std::string(35, 'n'))},
      {"another magic", changed(3, '?')},
      {"another protocol", changed(4, 9)},
      {"port 0", RawAnswer(0, 2, "0.55", "kitchen")},
      {"five free places", RawAnswer(24860, 5, "0.55", "kitchen")},
      {"no version", RawAnswer(24860, 2, "", "kitchen")},
      {"a version longer than any", RawAnswer(24860, 2, std::string(17, '9'), "k")},
      {"a name running past the end", changed(13, 8)},
      {"a control character in the name", changed(14, '\n')},
      {"a control character in the version", changed(9, 0x7F)},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeAnswer(c.bytes)) << c.name;
  // 10 header bytes, 4 version bytes and 34 name bytes are still one query long at most. The case
  // with a 35-byte name above is one byte too long.
  EXPECT_TRUE(DecodeAnswer(RawAnswer(24860, 2, "0.55", std::string(34, 'n'))))
      << "the longest that fits";
}

// A plain UDP socket on loopback for the tests' own datagrams.
class RawSocket {
 public:
  // Port 0 lets the system choose a free port, which Port reads back. The socket is non-blocking,
  // so reading never waits.
  explicit RawSocket(const char* address = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = At(address, 0);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~RawSocket() { close(fd_); }
  // The port is stored in network byte order, as sockaddr_in needs.
  static sockaddr_in At(const char* address, uint16_t port) {
    sockaddr_in a{.sin_family = AF_INET, .sin_port = htons(port)};
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
  }
  uint16_t Port() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
  }
  void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
    sockaddr_in to = At("127.0.0.1", port);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // Every datagram waiting, with the port each came from.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Received() {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n;
    // On the non-blocking socket recvfrom returns a negative value once nothing is queued. The
    // loop therefore drains what has already arrived and stops without waiting.
    while ((n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                         &length)) >= 0) {
      out.emplace_back(ntohs(from.sin_port), std::vector<uint8_t>(buffer, buffer + n));
    }
    return out;
  }

 private:
  int fd_ = -1;
};

class NetDiscoveryTest : public ::testing::Test, protected Session {
 protected:
  // Shows the joining machine's list, open, asking at `targets`.
  void OpenList(std::vector<std::string> targets) {
    // The list searches at the given host:port targets; it is also put in join mode and opened,
    // and TheListAsksEverySecondWhileItIsOpen shows it asks only while open.
    joiner.net.SearchAt(std::move(targets));
    joiner.net.Network()->Mode = kNetJoin;
    joiner.net.Network()->FoundOpen = true;
  }
  std::string Target(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }
};

TEST_F(NetDiscoveryTest, TwoHostsAreFoundAndTheOneChosenIsJoinedAndPlayed) {
  // A second host runs on its own machine and folder, with two local sets, beside the fixture's
  // host started with one.
  TempDir otherDir;
  otherDir.Write("Levels/Menue.ptl", std::vector<uint8_t>(kCells, 0));
  Machine other(otherDir.path());
  other.net.Preset(kNetHost, "0");
  other.net.Network()->LocalSets = 2;
  other.net.OnButtonClick(1);
  ASSERT_NE(other.net.host(), nullptr);
  StartHost(1);
  uint16_t mine = host.net.host()->Port(), its = other.net.host()->Port();
  OpenList({Target(mine), Target(its)});
  NetworkRow& row = *joiner.net.Network();
  // Both hosts are run for up to 100 ticks of 10 ms, until the list has found two games.
  for (int i = 0; i < 100 && row.Found.size() < 2; ++i) {
    Both(10);
    other.Advance(10);
  }
  ASSERT_EQ(row.Found.size(), 2u);
  // The expected name is cut the way the answer cuts it: kQueryBytes minus 10 header bytes minus
  // the version's length.
  std::string name = MachineName().substr(0, kQueryBytes - 10 - std::strlen(kVersion));
  for (auto [port, free] : {std::pair(mine, 3), std::pair(its, 2)}) {
    std::string address = Target(port);
    auto found = std::find_if(row.Found.begin(), row.Found.end(),
                              [&](const FoundGame& g) { return g.Address == address; });
    ASSERT_NE(found, row.Found.end()) << address;
    EXPECT_EQ(found->Label, name + " (" + address + "), " + std::to_string(free) + " frei");
  }

  // Chosen as the window does it: its address in the row, then the start button.
  std::string chosen = Target(mine);
  // The field is cleared first and copy leaves its last byte zero, so the address is always
  // terminated.
  row.AddressText = {};
  chosen.copy(row.AddressText.data(), row.AddressText.size() - 1);
  joiner.net.OnButtonClick(1);
  // Runs up to 3000 ticks of 10 ms, until the joiner has made a hash check and the host is in
  // play.
  for (int i = 0; i < 3000 && !(joiner.net.HashChecks() > 0 && host.game.GameScreen == scrPlay);
       ++i) {
    HostKeys();
    Both(10);
  }
  ASSERT_NE(joiner.net.replay(), nullptr) << joiner.net.Network()->Message;
  EXPECT_EQ(host.game.GameScreen, scrPlay);
  EXPECT_GT(joiner.net.HashChecks(), 0u);
  EXPECT_EQ(host.net.host()->Machines(), 1);
  EXPECT_EQ(other.net.host()->Machines(), 0);
  // The place now taken is no longer offered.
  RawSocket asker;
  asker.SendTo(mine, EncodeQuery());
  host.Advance(100);
  auto answers = asker.Received();
  ASSERT_EQ(answers.size(), 1u);
  std::optional<FoundGameInfo> game = DecodeAnswer(answers[0].second);
  ASSERT_TRUE(game);
  EXPECT_EQ(game->freePlaces, 2);
}

// The list asks once a second while it is open, and not at all while it is closed.
TEST_F(NetDiscoveryTest, TheListAsksEverySecondWhileItIsOpen) {
  RawSocket listener;
  OpenList({Target(listener.Port())});
  // 3500 ms holds the queries at 0, 1, 2 and 3 s. A closed list then stays silent for 3000 ms, and
  // reopening sends a query within 130 ms.
  joiner.Advance(3500);
  EXPECT_EQ(listener.Received().size(), 4u) << "at 0, 1, 2 and 3 s";
  joiner.net.Network()->FoundOpen = false;
  joiner.Advance(3000);
  EXPECT_EQ(listener.Received().size(), 0u);
  joiner.net.Network()->FoundOpen = true;
  joiner.Advance(130);
  EXPECT_EQ(listener.Received().size(), 1u) << "at once when it opens again";
}

// Answers that are not, and more games than a list can show, from a host that is not one.
TEST_F(NetDiscoveryTest, TheListTakesOnlyWholeAnswersAndAFewOfThem) {
  RawSocket fake;
  OpenList({Target(fake.Port())});
  joiner.Advance(150);
  auto queries = fake.Received();
  ASSERT_EQ(queries.size(), 1u);
  // The joiner's query tells which port the list listens on, so the fake host can send to it
  // directly.
  uint16_t browser = queries[0].first;
  std::vector<uint8_t> oversized = Answer();
  oversized.resize(kQueryBytes + 200, 'x');
  std::vector<uint8_t> garbage(300);
  // The fixed seed makes the random bytes the same on every run.
  std::mt19937 random(5);
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> cut = Answer();
  // Nine bytes end at the version's length, before any version bytes.
  cut.resize(9);
  for (const auto& bytes : {oversized, garbage, cut}) fake.SendTo(browser, bytes);
  // Each answer names a different port, so each counts as a separate game. The four beyond
  // kMostGames must be left out.
  for (uint16_t port = 1; port <= kMostGames + 4; ++port) {
    fake.SendTo(browser, Answer("fake", 1, kVersion, port));
  }
  joiner.Advance(120);
  const NetworkRow& row = *joiner.net.Network();
  ASSERT_EQ(row.Found.size(), kMostGames);
  for (const FoundGame& g : row.Found)
    EXPECT_EQ(g.Label.rfind("fake (127.0.0.1:", 0), 0u) << g.Label;
  // Silent for longer than a game is kept: gone from the list.
  joiner.Advance(kGameGoneMs + 200);
  EXPECT_TRUE(row.Found.empty());
}

// Datagrams that look like ours but are not queries get no answer, and do not stop the host
// answering the next true query.
TEST_F(NetDiscoveryTest, AHostAnswersOnlyWholeQueriesAndNeverWithMoreBytes) {
  StartHost(1);
  uint16_t port = host.net.host()->Port();
  RawSocket asker;
  std::vector<uint8_t> query = EncodeQuery(), longer = query, padded = query;
  longer.push_back(0);
  // Byte 20 lies in the padding, which must be zero.
  padded[20] = 7;
  std::vector<uint8_t> huge(1400, 0);
  // 1400 bytes with the query's magic and protocol in front and zeros after.
  std::copy(query.begin(), query.begin() + 5, huge.begin());
  std::vector<std::vector<uint8_t>> hostile = {{query.begin(), query.begin() + 4},
                                               {query.begin(), query.end() - 1},
                                               longer,
                                               padded,
                                               huge,
                                               Answer()};
  for (const auto& bytes : hostile) asker.SendTo(port, bytes);
  uint64_t droppedBefore = host.net.host()->Dropped();
  host.Advance(100);
  EXPECT_TRUE(asker.Received().empty());
  // Each of the six hostile datagrams is counted as dropped, and none of them gets a reply.
  EXPECT_EQ(host.net.host()->Dropped(), droppedBefore + hostile.size());

  asker.SendTo(port, query);
  host.Advance(100);
  auto answers = asker.Received();
  ASSERT_EQ(answers.size(), 1u);
  // The answer comes from the game's own port and is no longer than the query, so a host never
  // sends more bytes than it receives.
  EXPECT_EQ(answers[0].first, port) << "answered from the game's own port";
  EXPECT_LE(answers[0].second.size(), query.size());
  std::optional<FoundGameInfo> game = DecodeAnswer(answers[0].second);
  ASSERT_TRUE(game);
  EXPECT_EQ(game->port, port);
  EXPECT_EQ(game->freePlaces, 3);
  EXPECT_EQ(game->version, kVersion);
}

// A flood of queries from one address is answered a few times a second; another address is
// still answered meanwhile, and the flooding one again a second later.
TEST_F(NetDiscoveryTest, AFloodOfQueriesFromOneAddressGetsAFewAnswers) {
  StartHost(1);
  uint16_t port = host.net.host()->Port();
  RawSocket flooder, flooderOtherPort, neighbour("127.0.0.2");
  // 200 queries arrive over 400 ms of host time, plus 200 ms after. All of it falls within one
  // second, so both flooding ports together get kAnswersPerSecond answers and the rest are
  // dropped.
  for (int i = 0; i < 100; ++i) {
    flooder.SendTo(port, EncodeQuery());
    flooderOtherPort.SendTo(port, EncodeQuery());
    if (i % 10 == 0) host.Advance(40);
  }
  neighbour.SendTo(port, EncodeQuery());
  host.Advance(200);
  EXPECT_EQ(flooder.Received().size() + flooderOtherPort.Received().size(),
            static_cast<size_t>(kAnswersPerSecond))
      << "one address, whatever its ports";
  EXPECT_EQ(neighbour.Received().size(), 1u);
  EXPECT_EQ(host.net.host()->Dropped(), 200u - kAnswersPerSecond);
  // A second later the flooding address is answered again.
  host.Advance(1000);
  flooder.SendTo(port, EncodeQuery());
  host.Advance(100);
  EXPECT_EQ(flooder.Received().size(), 1u);
}

}  // namespace
}  // namespace tillo::test
