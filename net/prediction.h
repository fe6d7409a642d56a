// A joined machine's round run ahead of the host: from the host's last confirmed state, with
// this machine's own wishes at once and the other places' as last seen, to where the host will
// be when this machine's keys reach it. On every confirmed state it goes back and runs forward
// again. It owns the predicted state and which of its sounds have played; it never touches
// the confirmed game, and its states are never hash-checked.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/display_relay.h"
#include "platform/platform.h"
#include "play/frame_step.h"

namespace tillo {

class Prediction {
 public:
  // This machine's places' wishes (kWishBits, in place order) read for the host's sample at
  // `sampleMs`; asked once per sample, when the prediction first reaches it.
  using ReadOwn = std::function<std::vector<uint8_t>(uint64_t sampleMs)>;
  // `places`: bit p for each place played on this machine.
  explicit Prediction(uint8_t places) : places_(places) {}

  // The host's state after the events up to `confirmedMs` (host clock), with the sounds its
  // ticks since the last confirmed state made: the prediction starts from there again.
  void Confirm(const GameState& s, const Timers& timers, uint64_t confirmedMs,
               const std::vector<SoundCue>& confirmedSounds);
  // Another place's wishes as the host's latest sample took them: they hold until the next.
  void Seen(int place, uint8_t bits) { seen_[place] = bits; }
  // Runs on to `untilMs` (host clock) and hands `play` the cues not played before, the ones a
  // confirmed state added late first. True when a frame was run (the picture changed).
  bool RunTo(uint64_t untilMs, const ReadOwn& readOwn,
             const std::function<void(const SoundCue&)>& play);
  // Reads this machine's wishes for the samples due up to `untilMs` that the run has not
  // reached (it stops at the bound), so that they still reach the host in time; kept for the
  // run.
  void ReadAhead(uint64_t untilMs, const ReadOwn& readOwn);

  const GameState& state() const { return state_; }
  const Cues& lastFrameCues() const { return frameCues_; }
  uint64_t nowMs() const { return nowMs_; }
  uint64_t confirmedMs() const { return confirmedMs_; }
  // The ticks up to here have played their sounds.
  uint64_t playedMs() const { return playedMs_; }
  // How often a confirmed state moved a figure from where the prediction had it: this
  // machine's own, and the others'.
  uint64_t OwnCorrections() const { return ownCorrections_; }
  uint64_t OtherCorrections() const { return otherCorrections_; }

 private:
  enum { kExplosions, kSteps, kKinds };
  // A sound predicted but not confirmed: the next of its kind within this long is not played.
  static constexpr uint64_t kOwedMs = 1000;
  static constexpr size_t kMostOwed = 16;
  struct OwnSample {
    uint64_t sampleMs = 0;
    std::vector<uint8_t> bits;
  };
  // Own wishes from the sample before the confirmed state to the furthest ahead.
  static constexpr size_t kOwnSamples = 8;

  // One tick of the round's timers; true for a frame.
  bool Tick(const ReadOwn& readOwn, Cues& cues);
  Readings ReadingsAt(uint64_t sampleMs, const ReadOwn& readOwn);
  // This machine's wishes at a sample: as read before, or read now if it is a new one.
  const OwnSample* Own(uint64_t sampleMs, const ReadOwn& readOwn);
  void Play(const SoundCue& cue, const std::function<void(const SoundCue&)>& play);

  uint8_t places_;
  GameState state_;
  Timers timers_;
  uint64_t nowMs_ = 0, confirmedMs_ = 0;
  bool started_ = false;
  std::array<uint8_t, kPlayers> seen_{};
  std::array<OwnSample, kOwnSamples> own_{};
  uint64_t lastOwnMs_ = 0;  // the newest sample read from this machine's keys
  // Ticks up to playedMs_ have played their sounds; `sinceConfirmed_` are those played for
  // ticks after the confirmed state, to be weighed against what the host's ticks made.
  uint64_t playedMs_ = 0;
  std::vector<SoundCue> sinceConfirmed_, lateSounds_;
  std::array<std::deque<uint64_t>, kKinds> owed_;  // until when (predicted clock)
  Cues cues_, frameCues_;
  uint64_t ownCorrections_ = 0, otherCorrections_ = 0;
};

// In front of the confirmed game's outputs: its pictures pass while the prediction does not
// draw, and its effects (explosions, steps) while its clock is past the ticks whose sounds the
// prediction played. Music and the volumes always pass.
class ReplayGate : public DisplayRelay, public ImageList, public Canvas, public Sound {
 public:
  ReplayGate(Display& display, ImageList& images, Canvas& canvas, Sound& sound)
      : DisplayRelay(display), images_(images), canvas_(canvas), sound_(sound) {}
  void Close(bool closed) { closed_ = closed; }
  bool Closed() const { return closed_; }
  // Effects are held back while `clock` reads at most `untilMs`.
  void HoldEffects(const Form* clock, uint64_t untilMs) {
    heldBy_ = clock;
    heldUntilMs_ = untilMs;
  }

  void Clear(Color color) override {
    if (!closed_) inner_.Clear(color);
  }
  void BeginScene() override {
    if (!closed_) inner_.BeginScene();
  }
  void EndScene() override {
    if (!closed_) inner_.EndScene();
  }
  void Flip() override {
    if (!closed_) inner_.Flip();
  }
  void DrawCached(std::span<const uint8_t> key, Rect area,
                  const std::function<void(std::span<const int>)>& draw) override {
    if (!closed_) inner_.DrawCached(key, area, draw);
  }
  std::string Add(const std::string& name, const std::string& file, int patternWidth,
                  int patternHeight) override {
    return images_.Add(name, file, patternWidth, patternHeight);
  }
  void Draw(const std::string& name, int pattern, int x, int y) override {
    if (!closed_) images_.Draw(name, pattern, x, y);
  }
  void DrawRotated(const std::string& name, int pattern, int x, int y, int angle) override {
    if (!closed_) images_.DrawRotated(name, pattern, x, y, angle);
  }
  // The outputs belong to the session, which lets them go itself.
  void Free() override {}
  void SetPenColor(Color color) override {
    if (!closed_) canvas_.SetPenColor(color);
  }
  void SetFont(const std::string& face, int sizePoints) override {
    if (!closed_) canvas_.SetFont(face, sizePoints);
  }
  void TextOut(int x, int y, const std::string& utf8) override {
    if (!closed_) canvas_.TextOut(x, y, utf8);
  }
  void Rectangle(int left, int top, int right, int bottom) override {
    if (!closed_) canvas_.Rectangle(left, top, right, bottom);
  }
  int TextWidth(const std::string& utf8) override { return canvas_.TextWidth(utf8); }
  void Release() override {
    if (!closed_) canvas_.Release();
  }
  uint32_t mciSendString(const std::string& command) override;

 private:
  ImageList& images_;
  Canvas& canvas_;
  Sound& sound_;
  bool closed_ = false;
  const Form* heldBy_ = nullptr;
  uint64_t heldUntilMs_ = 0;
};

}  // namespace tillo
