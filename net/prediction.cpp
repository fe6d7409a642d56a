#include "net/prediction.h"

#include <algorithm>

#include "play/bombs.h"

namespace tillo {
namespace {

int KindOf(const SoundCue& cue) {
  return cue.kind == SoundCue::kExplosion ? 0 : 1;
}

bool IsEffect(const std::string& command) {
  return command.starts_with("Play Explosion") || command.starts_with("Play Step") ||
         command.starts_with("Stop Step");
}

}  // namespace

void Prediction::Confirm(const GameState& s, const Timers& timers, uint64_t confirmedMs,
                         const std::vector<SoundCue>& confirmedSounds) {
  // The predicted present stays where it was: the run from the new confirmed state back to it
  // reads no keys (they were read on the way there) and plays nothing on its own. Ticks due at
  // the confirmed time itself may still be to come on the host (they follow its frame).
  const bool comparable = started_ && nowMs_ >= confirmedMs;
  const uint64_t presentMs = nowMs_;
  std::array<std::pair<int, int>, kPlayers> before{};
  for (int p = 0; p < kPlayers; ++p) before[p] = {state_.Players[p].X, state_.Players[p].Y};

  state_ = s;
  timers_ = timers;
  nowMs_ = confirmedMs_ = confirmedMs;
  std::vector<SoundCue> rerun;
  while (comparable && timers_.NextDue() && *timers_.NextDue() <= presentMs) {
    Tick(nullptr, cues_);
    rerun.insert(rerun.end(), cues_.sounds.begin(), cues_.sounds.end());
  }
  const uint64_t until = comparable ? presentMs : confirmedMs;
  nowMs_ = until;

  if (comparable) {
    for (int p = 0; p < kPlayers; ++p) {
      if (before[p] == std::pair<int, int>(state_.Players[p].X, state_.Players[p].Y)) continue;
      ++((places_ & (1 << p)) ? ownCorrections_ : otherCorrections_);
    }
  }
  if (started_) {
    // What the host's ticks and the ticks run again made, against what played for them: the
    // missing ones play now (late), the ones too many are owed by the next of their kind, so an
    // explosion a correction moved by a sample does not play twice.
    std::vector<SoundCue> made = confirmedSounds;
    made.insert(made.end(), rerun.begin(), rerun.end());
    std::array<int, kKinds> missing{};
    for (const SoundCue& c : made) ++missing[KindOf(c)];
    for (const SoundCue& c : sinceConfirmed_) --missing[KindOf(c)];
    for (int k = 0; k < kKinds; ++k) {
      for (int n = missing[k]; n < 0 && owed_[k].size() < kMostOwed; ++n) {
        owed_[k].push_back(until + kOwedMs);
      }
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      int& stillMissing = missing[KindOf(*it)];
      if (stillMissing <= 0) continue;
      --stillMissing;
      lateSounds_.push_back(*it);
    }
  }
  sinceConfirmed_ = std::move(rerun);
  playedMs_ = std::max(playedMs_, comparable ? presentMs : confirmedMs - 1);
  started_ = true;
}

bool Prediction::RunTo(uint64_t untilMs, const ReadOwn& readOwn,
                       const std::function<void(const SoundCue&)>& play) {
  for (const SoundCue& cue : lateSounds_) Play(cue, play);
  lateSounds_.clear();
  bool framed = false;
  while (timers_.NextDue() && *timers_.NextDue() <= untilMs) {
    bool frame = Tick(readOwn, cues_);
    for (const SoundCue& cue : cues_.sounds) {
      Play(cue, play);
      sinceConfirmed_.push_back(cue);
    }
    if (frame) {
      framed = true;
      frameCues_ = cues_;
    }
  }
  nowMs_ = std::max(nowMs_, untilMs);
  playedMs_ = std::max(playedMs_, nowMs_);
  return framed;
}

bool Prediction::Tick(const ReadOwn& readOwn, Cues& cues) {
  cues.Clear();
  uint64_t due = *timers_.NextDue();
  nowMs_ = std::max(nowMs_, due);
  switch (*timers_.TakeDue(nowMs_)) {
    case TimerId::FrameTimer:
      SimulateFrame(state_, cues);
      return true;
    case TimerId::BombenTimer:
      CountDown(state_, cues);
      break;
    case TimerId::SchrittTimer:
      if (!Holds(state_, RoundPart::Sampler)) SampleWishes(state_, ReadingsAt(due, readOwn));
      break;
    case TimerId::IntroTimer:
      break;
  }
  return false;
}

void Prediction::ReadAhead(uint64_t untilMs, const ReadOwn& readOwn) {
  const Timers::Timer& sampler = timers_.Get(TimerId::SchrittTimer);
  if (!sampler.enabled || sampler.intervalMs == 0) return;
  // The kept samples reach back to the confirmed state.
  untilMs = std::min<uint64_t>(untilMs, confirmedMs_ + (kOwnSamples - 2) * sampler.intervalMs);
  for (uint64_t s = sampler.dueMs; s <= untilMs; s += sampler.intervalMs) Own(s, readOwn);
}

const Prediction::OwnSample* Prediction::Own(uint64_t sampleMs, const ReadOwn& readOwn) {
  for (const OwnSample& o : own_) {
    if (o.sampleMs == sampleMs) return &o;
  }
  if (!readOwn || sampleMs <= lastOwnMs_) return nullptr;
  OwnSample* slot = &own_[0];
  for (OwnSample& o : own_) {
    if (o.sampleMs < slot->sampleMs) slot = &o;
  }
  *slot = {sampleMs, readOwn(sampleMs)};
  lastOwnMs_ = sampleMs;
  return slot;
}

Readings Prediction::ReadingsAt(uint64_t sampleMs, const ReadOwn& readOwn) {
  const OwnSample* own = Own(sampleMs, readOwn);
  Readings readings;
  size_t ownIndex = 0;
  for (int p = 0; p < kPlayers; ++p) {
    uint8_t bits = seen_[p];
    if ((places_ & (1 << p)) && own) {
      bits = ownIndex < own->bits.size() ? own->bits[ownIndex] : 0;
      ++ownIndex;
    }
    for (int k = 0; k < kKeysPerPlayer; ++k) readings[p].keys[k] = (bits >> k) & 1;
    // The joystick as the host last polled it: a device of that machine, seen in its state.
    readings[p].joystick = state_.Players[p].Joystick;
  }
  return readings;
}

void Prediction::Play(const SoundCue& cue, const std::function<void(const SoundCue&)>& play) {
  std::deque<uint64_t>& owed = owed_[KindOf(cue)];
  while (!owed.empty() && owed.front() < nowMs_) owed.pop_front();
  if (!owed.empty()) {
    owed.pop_front();
    return;
  }
  play(cue);
}

uint32_t ReplayGate::mciSendString(const std::string& command) {
  if (heldBy_ && heldBy_->NowMs() <= heldUntilMs_ && IsEffect(command)) return 0;
  return sound_.mciSendString(command);
}

}  // namespace tillo
