/*
 * Turns a character code into a pointer straight into the embedded tables, so callers get no copy
 * and free nothing.
 */
#include "host/render/font.hpp"

#include "host/render/font_tables.hpp"

namespace host {

namespace {

constexpr int kWideGlyphBytes = font_tables::kCellLines * 2;
constexpr uint8_t kBlank[kWideGlyphBytes] = {};

}  // namespace

const uint8_t* glyph8x16(uint8_t code) {
  return &font_tables::kNarrow[code * font_tables::kCellLines];
}

const uint8_t* glyph16x16(uint16_t jis) {
  int row = jis >> 8;
  int cell = jis & 0xFF;
  if (row < font_tables::kJisFirst || row > font_tables::kJisLast ||
      cell < font_tables::kJisFirst || cell > font_tables::kJisLast) {
    return kBlank;
  }
  // Rows lie end to end: 2122h is row 0, cell 1, so index 1, and its glyph starts at byte 32.
  int index =
      (row - font_tables::kJisFirst) * font_tables::kJisSpan + (cell - font_tables::kJisFirst);
  return &font_tables::kWide[index * kWideGlyphBytes];
}

}  // namespace host
