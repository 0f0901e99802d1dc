// The program's last screen as the window goes on showing it once the run
// is over. The machine has stopped, and with it the blink: its blinking
// text is shown in its lit phase, not left out for the whole wait because
// the program happened to end while it was dark. Nothing reaches the
// machine any more: keys and switching off do nothing.
#pragma once

#include <SDL.h>

#include <functional>

#include "host/window/picture.hpp"
#include "machine/host.hpp"

namespace host {

class LastScreen final : public pc98::Panel {
 public:
  explicit LastScreen(const pc98::Panel& panel) : panel_(panel), frames_(panel.frames()) {
    while (!pc98::blink_visible(frames_)) ++frames_;
  }

  uint64_t now() const override { return panel_.now(); }
  const uint8_t* text_chars() const override { return panel_.text_chars(); }
  const uint8_t* text_attrs() const override { return panel_.text_attrs(); }
  const uint8_t* graphics_plane(int plane) const override { return panel_.graphics_plane(plane); }
  uint8_t palette(int number) const override { return panel_.palette(number); }
  bool graphics_shown() const override { return panel_.graphics_shown(); }
  pc98::Cursor cursor() const override { return panel_.cursor(); }
  uint64_t frames() const override { return frames_; }
  double timer_clock_hz() const override { return panel_.timer_clock_hz(); }
  bool beeper_on() const override { return panel_.beeper_on(); }
  uint16_t beeper_count() const override { return panel_.beeper_count(); }
  const pc98::Settings& settings() const override { return panel_.settings(); }

  void set_key(uint8_t, bool) override {}
  bool key_held(uint8_t code) const override { return panel_.key_held(code); }
  void release_all_keys() override {}
  void power_off() override {}

 private:
  const pc98::Panel& panel_;
  uint64_t frames_;
};

// How long the last screen stays when the program has ended by itself.
constexpr int kLastScreenMs = 2000;

// Shows the program's last screen (`panel`, as LastScreen shows it) for
// kLastScreenMs, or until a key, a click, a gamepad's button or the window
// is closed; the window's own events (resized, uncovered) go to `window`.
void wait_on_last_screen(WindowPicture& picture, const pc98::Panel& panel,
                         const std::function<void(const SDL_WindowEvent&)>& window);

}  // namespace host
