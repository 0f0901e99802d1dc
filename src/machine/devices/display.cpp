/*
 * Maps each palette port to its two colour numbers and reports whether a setting really changed.
 */
#include "machine/devices/display.hpp"

namespace pc98 {

bool Display::palette_port(uint16_t port, int& high, int& low) {
  switch (port) {
    case kPortPalette37:
      high = 3, low = 7;
      return true;
    case kPortPalette15:
      high = 1, low = 5;
      return true;
    case kPortPalette26:
      high = 2, low = 6;
      return true;
    case kPortPalette04:
      high = 0, low = 4;
      return true;
    default:
      // high and low are left unset here, so they may be used only after a true result.
      return false;
  }
}

bool Display::set_palette(int number, uint8_t colour) {
  // Only three bits count: 0Fh over a stored 7 is no change.
  colour &= 7;
  if (palette_[number & 7] == colour) return false;
  palette_[number & 7] = colour;
  return true;
}

bool Display::set_shown(bool shown) {
  if (shown_ == shown) return false;
  shown_ = shown;
  return true;
}

}  // namespace pc98
