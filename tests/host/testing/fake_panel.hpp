// A panel without a machine behind it: the tests set VRAM and keys directly.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "machine/host.hpp"

namespace host::testing {

class FakePanel : public pc98::Panel, public pc98::Controls {
 public:
  // These arrays have no initialisers of their own, unlike keys_, so without the fills their
  // contents would be indeterminate.
  FakePanel() {
    chars_.fill(0);
    attrs_.fill(0);
    for (auto& plane : planes_) plane.fill(0);
  }

  // Single-width codes from `column` on.
  void put_text(int column, int row, std::string_view text) {
    for (char c : text) put_single(column++, row, static_cast<uint8_t>(c));
  }
  void put_single(int column, int row, uint8_t code) {
    size_t at = offset(column, row);
    chars_[at] = code;
    // Clears what a double-width code may have left in the second byte.
    chars_[at + 1] = 0;
  }
  // A JIS X 0208 row/cell code over two cells, as text VRAM holds it.
  void put_double(int column, int row, uint16_t jis) {
    // The column must leave room for two cells, as nothing here stops the second from landing in
    // the next row. For 0x2421 the four bytes become 04 21 04 A1: the high byte less 0x20, and bit
    // 7 set in the right half.
    size_t at = offset(column, row);
    auto first = static_cast<uint8_t>((jis >> 8) - 0x20);
    auto second = static_cast<uint8_t>(jis & 0xFF);
    chars_[at] = first;
    chars_[at + 1] = second;
    chars_[at + 2] = first;
    chars_[at + 3] = static_cast<uint8_t>(second | 0x80);
  }
  void put_attr(int column, int row, uint8_t attr) { attrs_[offset(column, row)] = attr; }
  // Any byte of the attribute plane, the unused odd ones too.
  void put_attr_byte(size_t at, uint8_t value) { attrs_[at] = value; }
  uint8_t* plane(int p) { return planes_[static_cast<size_t>(p)].data(); }

  uint64_t now() const override { return now_; }
  pc98::Screen screen() const override {
    pc98::Screen screen;
    screen.chars = text_chars();
    screen.attrs = text_attrs();
    for (int p = 0; p < pc98::kGraphicsPlanes; ++p)
      screen.planes[static_cast<size_t>(p)] = graphics_plane(p);
    for (int n = 0; n < pc98::kPaletteNumbers; ++n)
      screen.palette[static_cast<size_t>(n)] = palette(n);
    screen.graphics_shown = graphics_shown();
    screen.cursor = cursor();
    screen.frames = frames();
    screen.scrolls = frame_scrolls();
    screen.writes = frame_writes();
    return screen;
  }
  // What the renderers take, straight from the fake.
  operator pc98::Screen() const { return screen(); }  // NOLINT: implicit on purpose
  double timer_clock_hz() const override { return 1996800.0; }
  bool beeper_on() const override { return false; }
  uint16_t beeper_count() const override { return 0; }
  const pc98::Settings& settings() const override { return settings_; }
  pc98::Controls& controls() override { return *this; }
  void set_key(uint8_t code, bool held) override { keys_[code] = held; }
  bool key_held(uint8_t code) const override { return keys_[code]; }
  void release_all_keys() override { keys_.fill(false); }
  uint64_t key_reads(int group) const override { return reads_[static_cast<size_t>(group)]; }
  void power_off() override { powered_off = true; }

  // The program reads the group of key `code`.
  void read_group_of(uint8_t code) { ++reads_[code >> 3]; }

  // What screen() gathers; a test's own fake may change any of them.
  virtual const uint8_t* text_chars() const { return chars_.data(); }
  virtual const uint8_t* text_attrs() const { return attrs_.data(); }
  virtual const uint8_t* graphics_plane(int p) const {
    return planes_[static_cast<size_t>(p)].data();
  }
  virtual uint8_t palette(int number) const { return static_cast<uint8_t>(number); }
  virtual bool graphics_shown() const { return true; }
  virtual pc98::Cursor cursor() const { return cursor_; }
  virtual uint64_t frames() const { return frames_; }
  virtual pc98::FrameScrolls frame_scrolls() const { return {}; }
  virtual pc98::ScreenWrites frame_writes() const { return pc98::ScreenWrites::everything(); }

  uint64_t now_ = 0;
  uint64_t frames_ = 0;  // retraces, for the blink
  pc98::Cursor cursor_{};
  bool powered_off = false;

 private:
  // Two bytes per cell in both text planes, so row 1, column 0 starts at byte 2 * kTextColumns.
  static size_t offset(int column, int row) {
    return static_cast<size_t>(2 * (row * pc98::kTextColumns + column));
  }

  std::array<uint8_t, pc98::kTextBytes> chars_;
  std::array<uint8_t, pc98::kTextBytes> attrs_;
  std::array<std::array<uint8_t, pc98::kPlaneBytes>, 4> planes_;
  std::array<bool, 128> keys_{};
  std::array<uint64_t, 16> reads_{};
  pc98::Settings settings_;
};

}  // namespace host::testing
