// The wiring: a relay passes every window event on, with its arguments, or holds them all; a
// relay used unattached or attached twice stops the program; the machine the program builds
// takes the window's events through every layer to the game, records them, and holds them while
// F8 replays a round.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "journal/replayer.h"
#include "journal/state_snapshot.h"
#include "platform/event_relay.h"
#include "recorded_game.h"

namespace tillo::test {
namespace {

class SpySink : public FormEvents {
 public:
  void OnTimer(TimerId id) override { Log("timer " + std::to_string(int(id))); }
  void OnKeyDown(uint16_t key) override { Log("key " + std::to_string(key)); }
  void OnMouseDown(MouseButton button, int x, int y) override {
    Log("mouse " + std::to_string(int(button)) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnComboBox1Select(int index) override { Log("language " + std::to_string(index)); }
  void OnButtonClick(int button) override { Log("button " + std::to_string(button)); }
  void OnCheckBox1(bool checked) override { Log("full screen " + std::to_string(checked)); }
  void OnOptionSelect(int row, int value) override {
    Log("option " + std::to_string(row) + "=" + std::to_string(value));
  }
  const SettingsControls& SettingsView() const override { return controls; }
  NetworkRow* Network() override { return &row; }

  void Log(const std::string& line) { got.push_back(line); }
  std::vector<std::string> got;
  SettingsControls controls;
  NetworkRow row;
};

class OpenRelay : public EventRelay {
 public:
  using EventRelay::Attach;
  bool passing = true;

 private:
  bool Passing() const override { return passing; }
};

struct WindowEvent {
  std::function<void(FormEvents&)> send;
  std::string arrives;
};

std::vector<WindowEvent> AllEvents() {
  return {
      {[](FormEvents& e) { e.OnTimer(TimerId::IntroTimer); }, "timer 3"},
      {[](FormEvents& e) { e.OnKeyDown(119); }, "key 119"},
      {[](FormEvents& e) { e.OnMouseDown(MouseButton::mbRight, 17, -4); }, "mouse 1 17,-4"},
      {[](FormEvents& e) { e.OnComboBox1Select(1); }, "language 1"},
      {[](FormEvents& e) { e.OnButtonClick(6); }, "button 6"},
      {[](FormEvents& e) { e.OnCheckBox1(true); }, "full screen 1"},
      {[](FormEvents& e) { e.OnOptionSelect(4, 2); }, "option 4=2"},
  };
}

TEST(EventRelay, PassesEveryEventWithItsArgumentsOrHoldsThemAll) {
  for (bool passing : {true, false}) {
    SCOPED_TRACE(passing ? "passing" : "holding");
    SpySink sink;
    OpenRelay outer, inner;  // two deep, as the layers stand
    outer.Attach(inner);
    inner.Attach(sink);
    inner.passing = passing;
    std::vector<std::string> want;
    for (const WindowEvent& e : AllEvents()) {
      e.send(outer);
      if (passing) want.push_back(e.arrives);
    }
    EXPECT_EQ(sink.got, want);
    EXPECT_EQ(&outer.SettingsView(), &sink.controls);
    EXPECT_EQ(outer.Network(), &sink.row);
  }
}

TEST(EventRelayDeathTest, AnEventBeforeTheAttachmentOrASecondAttachmentStops) {
  for (const WindowEvent& e : AllEvents()) {
    SCOPED_TRACE(e.arrives);
    OpenRelay relay;
    EXPECT_DEATH(e.send(relay), "used before it was attached");
  }
  SpySink a, b;
  OpenRelay relay;
  relay.Attach(a);
  EXPECT_DEATH(relay.Attach(b), "attached twice");
}

// Drives the machine as the window does: every event and tick enters at events().
struct Window {
  explicit Window(RecordedGame& r) : r(r), events(r.machine().events()) {}
  void Wait(uint64_t ms) { r.headless.Advance(events, ms); }
  void Press(uint16_t key) {
    r.headless.keysDown.insert(key);
    events.OnKeyDown(key);
    Wait(130);
    r.headless.keysDown.clear();
    Wait(250);
  }
  RecordedGame& r;
  FormEvents& events;
};

TEST(Machine, WindowEventsReachTheGameRecordedAndWaitWhileF8ReplaysTheRound) {
  RecordedGame r(TILLO_GAME_DIR);
  Window window(r);
  const Game& game = r.game();
  r.Create();
  window.events.OnComboBox1Select(1);
  window.events.OnCheckBox1(false);
  window.events.OnOptionSelect(0, 1);  // a match to 3
  EXPECT_EQ(game.Language, 1);
  EXPECT_FALSE(game.Controls.CheckBox1);
  EXPECT_EQ(game.Options.Match, 3);
  window.events.OnButtonClick(1);
  window.Wait(300);
  for (int i = 0; i < 4; ++i) window.Press(VK_RETURN);  // logo, title, Play, the round
  ASSERT_EQ(game.GameScreen, scrPlay);
  window.Wait(2000);
  window.Press(VK_ESCAPE);
  ASSERT_NE(r.LastRound(), nullptr);

  r.game().GameScreen = scrWinner;  // where F8 is offered
  window.events.OnKeyDown(VK_F8);
  ASSERT_TRUE(r.machine().replays().Replaying());
  const std::vector<uint8_t> journal = r.Journal();
  const uint64_t state = StateHash(game);
  for (const WindowEvent& e : AllEvents()) {
    if (e.arrives.starts_with("timer")) continue;  // ticks pace the replay
    SCOPED_TRACE(e.arrives);
    e.send(window.events);
    EXPECT_EQ(StateHash(game), state) << "the live game went on";
    EXPECT_TRUE(r.Journal() == journal) << "the recorder saw it";
  }
  window.events.OnKeyDown(VK_ESCAPE);
  ASSERT_FALSE(r.machine().replays().Replaying());
  window.events.OnKeyDown(VK_ESCAPE);
  EXPECT_NE(game.GameScreen, scrWinner) << "the winner screen stayed after the replay";

  NullOutputs nothing;
  std::vector<uint8_t> session = r.Journal();
  Replayer replay(session, nothing.outputs());
  ASSERT_TRUE(replay.Begin()) << replay.error();
  while (replay.Step()) {
  }
  EXPECT_EQ(replay.error(), "");
  EXPECT_TRUE(replay.Finished());
}

// With the figures labelled, the round start asks the CPU players' layer which places they hold;
// the answer comes from tillo.ini through the recorder, so the round's journal holds the read
// and its replay asks the journal. Unlabelled, nobody is asked and nothing is read.
TEST(Machine, CpuPlacesAtTheRoundStartAreRecordedAndReplayed) {
  constexpr int kLabelsRow = 2;
  for (int labels : {0, 1}) {
    SCOPED_TRACE(labels ? "labelled" : "unlabelled");
    RecordedGame r(TILLO_GAME_DIR);
    Window window(r);
    r.machine().cpus().KeepChoicesIn(r.folder());
    r.Create();
    window.events.OnOptionSelect(kLabelsRow, labels);
    window.events.OnButtonClick(1);
    window.Wait(300);
    for (int i = 0; i < 3; ++i) window.Press(VK_RETURN);  // logo, title, Play
    ASSERT_EQ(r.game().GameScreen, scrRoundSetup);
    window.events.OnKeyDown(VK_F1 + 1);  // player 2: an easy CPU, kept in tillo.ini
    window.Press(VK_RETURN);
    ASSERT_EQ(r.game().GameScreen, scrPlay);
    const std::array<bool, kPlayers> want = {false, labels == 1, false, false};
    EXPECT_EQ(r.game().CpuPlaces, want);
    window.Wait(1000);
    window.Press(VK_ESCAPE);
    ASSERT_NE(r.LastRound(), nullptr);
    const std::vector<uint8_t>& round = *r.LastRound();
    const std::string read = "tillo.ini";
    EXPECT_EQ(std::search(round.begin(), round.end(), read.begin(), read.end()) != round.end(),
              labels == 1);

    NullOutputs nothing;
    Replayer replay(round, nothing.outputs());
    ASSERT_TRUE(replay.Begin()) << replay.error();
    std::array<bool, kPlayers> replayed{};
    while (replay.Step()) {
      if (replay.game().GameScreen == scrPlay) replayed = replay.game().CpuPlaces;
    }
    EXPECT_EQ(replay.error(), "");
    EXPECT_EQ(replayed, want);
  }
}

}  // namespace
}  // namespace tillo::test
