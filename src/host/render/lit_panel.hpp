// The program's last screen as a host goes on showing it once the run is
// over. The machine has stopped, and with it the blink and the cursor: the
// last picture is drawn at the first retrace count from where the machine
// stopped at which blinking text is shown and the cursor lit, so that a
// farewell caught in a dark phase is not left half missing for good.
// Nothing reaches the machine any more: keys and switching off do nothing.
#pragma once

#include "host/render/render.hpp"
#include "machine/host.hpp"

namespace host {

// The first retrace count at or after `frames` that shows blinking text and
// a lit cursor.
constexpr uint64_t lit_frames(uint64_t frames) {
  while (!pc98::blink_visible(frames) || !cursor_lit(frames)) ++frames;
  return frames;
}

class LitPanel final : public pc98::Panel {
 public:
  explicit LitPanel(const pc98::Panel& panel)
      : panel_(panel), frames_(lit_frames(panel.frames())) {}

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
  uint64_t key_reads(int group) const override { return panel_.key_reads(group); }
  void power_off() override {}

 private:
  const pc98::Panel& panel_;
  uint64_t frames_;
};

}  // namespace host
