// The window's events passed on to the next sink: the base of the layers between the window
// and the game (network session, replays, recorder, CPU players), so that each writes only the
// events it changes. A layer is attached once, by the machine builder, before the first event.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace tillo {

class EventRelay : public FormEvents {
 public:
  void OnTimer(TimerId id) override {
    if (Passing()) next().OnTimer(id);
  }
  void OnKeyDown(uint16_t virtualKey) override {
    if (Passing()) next().OnKeyDown(virtualKey);
  }
  void OnMouseDown(MouseButton button, int x, int y) override {
    if (Passing()) next().OnMouseDown(button, x, y);
  }
  void OnComboBox1Select(int index) override {
    if (Passing()) next().OnComboBox1Select(index);
  }
  void OnButtonClick(int button) override {
    if (Passing()) next().OnButtonClick(button);
  }
  void OnCheckBox1(bool checked) override {
    if (Passing()) next().OnCheckBox1(checked);
  }
  void OnOptionSelect(int row, int value) override {
    if (Passing()) next().OnOptionSelect(row, value);
  }
  const SettingsControls& SettingsView() const override { return next().SettingsView(); }
  NetworkRow* Network() override { return next().Network(); }

 protected:
  // A second attachment would leave the first sink's layers out of the chain without a word.
  void Attach(FormEvents& next) {
    if (next_) Fail("attached twice");
    next_ = &next;
  }
  bool Attached() const { return next_ != nullptr; }
  // False keeps the events here, for a layer that has the window to itself for a while.
  virtual bool Passing() const { return true; }
  // An event that reaches a layer nobody attached is a wiring fault: it stops the program
  // instead of vanishing.
  FormEvents& next() const {
    if (!next_) Fail("used before it was attached");
    return *next_;
  }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "tillo: a layer of the window's events was %s\n", what);
    std::abort();
  }
  FormEvents* next_ = nullptr;
};

// A keyboard that answers as another one does; a layer overrides the keys it answers itself.
class KeyboardRelay : public Keyboard {
 public:
  explicit KeyboardRelay(Keyboard& inner) : innerKeys_(inner) {}
  int16_t GetKeyState(int virtualKey) override { return innerKeys_.GetKeyState(virtualKey); }
  void Sampled(bool latch) override { innerKeys_.Sampled(latch); }

 protected:
  Keyboard& innerKeys_;
};

}  // namespace tillo
