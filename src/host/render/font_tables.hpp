// The embedded text font, as tools/fontgen writes it at build time from the
// Shinonome 16-dot fonts. Use host/render/font.hpp; this is its raw storage.
#pragma once

#include <cstdint>

namespace host::font_tables {

constexpr int kCellLines = 16;
constexpr int kNarrowCodes = 256;
constexpr int kJisFirst = 0x21;  // the first row and cell byte of JIS X 0208
constexpr int kJisLast = 0x7E;
constexpr int kJisSpan = kJisLast - kJisFirst + 1;

// 8 x 16 glyphs of the single-width codes, 16 bytes each, MSB leftmost.
extern const uint8_t kNarrow[kNarrowCodes * kCellLines];
// 16 x 16 glyphs of JIS X 0208 by (row - 21h) * 94 + (cell - 21h), 32 bytes
// each: for every line the left half's byte, then the right half's.
extern const uint8_t kWide[kJisSpan * kJisSpan * kCellLines * 2];

}  // namespace host::font_tables
