// The graphics display: the eight palette registers behind ports A8h..AEh
// (two colours a port, high nibble and low) and whether the graphics
// planes are shown at all.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr uint16_t kPortPalette37 = 0xA8;  // high nibble colour 3, low 7
constexpr uint16_t kPortPalette15 = 0xAA;
constexpr uint16_t kPortPalette26 = 0xAC;
constexpr uint16_t kPortPalette04 = 0xAE;

class Display {
 public:
  // Whether `port` is a palette port; for one, the palette numbers of its
  // high and low nibble.
  static bool palette_port(uint16_t port, int& high, int& low);

  uint8_t read(int high, int low) const {
    return static_cast<uint8_t>(palette_[high] << 4 | palette_[low]);
  }
  // Both return whether anything changed.
  bool set_palette(int number, uint8_t colour);
  bool set_shown(bool shown);

  uint8_t palette(int number) const { return palette_[number & 7]; }
  bool shown() const { return shown_; }

 private:
  uint8_t palette_[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  bool shown_ = false;
};

}  // namespace pc98
