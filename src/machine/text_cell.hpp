// How a text VRAM cell is held, as the CRT reads it: the two code bytes at
// A000h and the attribute byte at A200h. The DOS console writes cells this
// way and every renderer reads them back the same way.
#pragma once

#include <cstdint>

namespace pc98 {

// The attribute byte (the even byte of the attribute plane).
constexpr uint8_t kAttrShown = 0x01;  // clear: a secret cell, not drawn
constexpr uint8_t kAttrBlink = 0x02;
constexpr uint8_t kAttrReverse = 0x04;
constexpr uint8_t kAttrUnderline = 0x08;
constexpr uint8_t kAttrVerticalLine = 0x10;
// Bits 5..7: the colour, blue, red and green.
constexpr int kAttrColourShift = 5;
constexpr uint8_t kAttrBlue = 0x20;
constexpr uint8_t kAttrRed = 0x40;
constexpr uint8_t kAttrGreen = 0x80;
constexpr uint8_t kAttrWhite = kAttrBlue | kAttrRed | kAttrGreen;
constexpr uint8_t kAttrEffects = 0x1F;  // everything below the colour

// A double-width character fills two cells: byte 0 of both is its JIS row
// less 20h, byte 1 its cell, with bit 7 set in the right half.
constexpr uint8_t kJisRowOffset = 0x20;
constexpr uint8_t kRightHalfBit = 0x80;
constexpr uint8_t kJisCellMask = 0x7F;

// Blinking text as the BIOS sets the CRT up: shown 72 frames of every 96.
constexpr uint64_t kBlinkPeriodFrames = 96;
constexpr uint64_t kBlinkShownFrames = 72;
constexpr bool blink_visible(uint64_t frames) {
  return frames % kBlinkPeriodFrames < kBlinkShownFrames;
}

}  // namespace pc98
