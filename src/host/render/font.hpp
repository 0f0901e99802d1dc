// The text screen's font: the public-domain Shinonome 16-dot pair, embedded
// at build time. shnm8x16r gives the single-width set (JIS X 0201 with its
// half-width katakana), shnmk16 the double-width JIS X 0208 set; both are
// indexed by the codes that text VRAM holds.
#pragma once

#include <cstdint>

namespace host {

constexpr int kGlyphLines = 16;
constexpr int kNarrowGlyphWidth = 8;
constexpr int kWideGlyphWidth = 16;

// The 16 lines of a single-width code, one byte each, MSB leftmost.
const uint8_t* glyph8x16(uint8_t code);

// The 16 lines of a JIS X 0208 row/cell code (row in the high byte), two
// bytes each (left half, right half), MSB leftmost. A code outside the
// 94 x 94 plane, or one the font has no glyph for, gives a blank glyph.
const uint8_t* glyph16x16(uint16_t jis);

}  // namespace host
