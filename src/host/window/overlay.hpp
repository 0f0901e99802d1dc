// What the window lays over the bottom text row of the machine's picture
// (row 24: blank on the title screen and in play, the function-key line on
// the boss screen): a line of help in the middle, a short note at the
// right (the volume), as text cells drawn with the machine's own font in
// reverse yellow. The picture is drawn from the panel this gives, so the
// row is kept and redrawn like any other; screenshots, dumps, recordings
// and the machine itself never see it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "machine/host.hpp"

namespace host {

class OverlayPanel final : public pc98::Panel {
 public:
  static constexpr int kRow = pc98::kTextRows - 1;

  // What the row shows from now on; empty texts show nothing there. Text
  // that code page 932 cannot hold, or too long for the row, is cut.
  void set(std::string_view middle, std::string_view right);
  bool showing() const { return !middle_.empty() || !right_.empty(); }

  // The machine's panel with the row laid over it, for one retrace: the
  // row counts as written when what lies over it changed since the last.
  const pc98::Panel& over(const pc98::Panel& panel);

  uint64_t now() const override { return panel_->now(); }
  const uint8_t* text_chars() const override {
    return showing() ? chars_.data() : panel_->text_chars();
  }
  const uint8_t* text_attrs() const override {
    return showing() ? attrs_.data() : panel_->text_attrs();
  }
  const uint8_t* graphics_plane(int plane) const override { return panel_->graphics_plane(plane); }
  uint8_t palette(int number) const override { return panel_->palette(number); }
  bool graphics_shown() const override { return panel_->graphics_shown(); }
  pc98::Cursor cursor() const override { return panel_->cursor(); }
  uint64_t frames() const override { return panel_->frames(); }
  pc98::FrameScrolls frame_scrolls() const override { return panel_->frame_scrolls(); }
  pc98::ScreenWrites frame_writes() const override { return writes_; }
  double timer_clock_hz() const override { return panel_->timer_clock_hz(); }
  bool beeper_on() const override { return panel_->beeper_on(); }
  uint16_t beeper_count() const override { return panel_->beeper_count(); }
  const pc98::Settings& settings() const override { return panel_->settings(); }

  // Drawing only: nothing reaches the machine through here.
  void set_key(uint8_t, bool) override {}
  bool key_held(uint8_t code) const override { return panel_->key_held(code); }
  void release_all_keys() override {}
  uint64_t key_reads(int group) const override { return panel_->key_reads(group); }
  void power_off() override {}

 private:
  // The row's cells: two bytes a cell as text VRAM holds them, and their
  // attributes.
  using Row = std::array<uint8_t, 2 * pc98::kTextColumns>;

  // Lays `text` in cells before `end_column`, centred or ending there;
  // gives its first column.
  int lay(std::string_view text, int end_column, bool centred);

  const pc98::Panel* panel_ = nullptr;
  std::string middle_, right_;
  Row row_chars_{}, row_attrs_{};
  bool changed_ = false;
  pc98::ScreenWrites writes_;
  std::array<uint8_t, pc98::kTextBytes> chars_{}, attrs_{};
};

}  // namespace host
