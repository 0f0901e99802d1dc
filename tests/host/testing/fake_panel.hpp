// A panel without a machine behind it: the tests set VRAM and keys directly.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "machine/host.hpp"

namespace host::testing {

class FakePanel : public pc98::Panel {
 public:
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
    chars_[at + 1] = 0;
  }
  // A JIS X 0208 row/cell code over two cells, as text VRAM holds it.
  void put_double(int column, int row, uint16_t jis) {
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
  const uint8_t* text_chars() const override { return chars_.data(); }
  const uint8_t* text_attrs() const override { return attrs_.data(); }
  const uint8_t* graphics_plane(int p) const override {
    return planes_[static_cast<size_t>(p)].data();
  }
  uint8_t palette(int number) const override { return static_cast<uint8_t>(number); }
  bool graphics_shown() const override { return true; }
  pc98::Cursor cursor() const override { return cursor_; }
  uint64_t frames() const override { return frames_; }
  double timer_clock_hz() const override { return 1996800.0; }
  bool beeper_on() const override { return false; }
  uint16_t beeper_count() const override { return 0; }
  const pc98::Settings& settings() const override { return settings_; }
  void set_key(uint8_t code, bool held) override { keys_[code] = held; }
  bool key_held(uint8_t code) const override { return keys_[code]; }
  void release_all_keys() override { keys_.fill(false); }
  uint64_t key_reads(int group) const override { return reads_[static_cast<size_t>(group)]; }
  void power_off() override { powered_off = true; }

  // The program reads the group of key `code`.
  void read_group_of(uint8_t code) { ++reads_[code >> 3]; }

  uint64_t now_ = 0;
  uint64_t frames_ = 0;  // retraces, for the blink
  pc98::Cursor cursor_{};
  bool powered_off = false;

 private:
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
