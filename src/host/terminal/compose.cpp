// Composing the terminal cells: the text layer over the graphics, whose
// 8 x 16 dots a cell shows as its background colour and the block element
// that matches them best.
#include "host/terminal/compose.hpp"

#include <algorithm>
#include <cstring>

#include "host/common/text_decode.hpp"

namespace host::term {

namespace {

// The planes hold one bit a dot, so a byte spans the eight dots of a cell and a cell's column is
// also its byte offset in the line.
constexpr int kLineBytes = pc98::kGraphicsWidth / 8;
constexpr uint8_t kAllDots = 0xFF;
constexpr uint8_t kLeftDots = 0xF0;
constexpr uint8_t kRightDots = 0x0F;
constexpr int kHalfHigh = kCellDotsHigh / 2;
constexpr int kEighthHigh = kCellDotsHigh / 8;

using Mask = std::array<uint8_t, kCellDotsHigh>;

// A cell's dot lines eight to a word, a byte a line: the dots of a cell are
// counted and compared a word at a time.
constexpr size_t kLinesPerWord = 8;
using Lines = CellLines;
static_assert(Lines{}.size() * kLinesPerWord == kCellDotsHigh);

constexpr Lines pack(const Mask& m) {
  Lines lines{};
  for (size_t y = 0; y < m.size(); ++y) {
    lines[y / kLinesPerWord] |= uint64_t{m[y]} << (8 * (y % kLinesPerWord));
  }
  return lines;
}

Mask unpack(const Lines& lines) {
  Mask m{};
  for (size_t y = 0; y < m.size(); ++y) {
    m[y] = static_cast<uint8_t>(lines[y / kLinesPerWord] >> (8 * (y % kLinesPerWord)));
  }
  return m;
}

// The set bits of a word, without the library call that std::popcount
// becomes where the processor's own instruction may not be assumed.
constexpr int count_dots(uint64_t x) {
  // Each pair of bits becomes its own count: 11 is 3 - 1 = 2, and 10 is 2 - 1 = 1.
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  // A byte's count is at most 8 and fits in four bits, so masking after the addition loses
  // nothing.
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  // The multiplication adds up all eight bytes in the top one; the total is at most 64, so it
  // fits.
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

struct BlockGlyph {
  char32_t cp;
  Mask mask;
  bool one_column;  // East Asian width neutral: one column on every terminal
};

// Dot lines from `top` to `bottom` - 1, each with `dots` set.
constexpr Mask lines(int top, int bottom, uint8_t dots) {
  Mask m{};
  for (int y = top; y < bottom; ++y) m[static_cast<size_t>(y)] = dots;
  return m;
}

constexpr Mask operator|(const Mask& a, const Mask& b) {
  Mask m{};
  for (size_t y = 0; y < m.size(); ++y) m[y] = static_cast<uint8_t>(a[y] | b[y]);
  return m;
}

// The left `n` dots of a line of eight.
constexpr uint8_t left_dots(int n) { return static_cast<uint8_t>(kAllDots << (8 - n)); }

// Four quarters of 4 x 8 dots that do not overlap; glyphs of two or three quarters are joined from
// them with |.
constexpr Mask kUpperLeft = lines(0, kHalfHigh, kLeftDots);
constexpr Mask kUpperRight = lines(0, kHalfHigh, kRightDots);
constexpr Mask kLowerLeft = lines(kHalfHigh, kCellDotsHigh, kLeftDots);
constexpr Mask kLowerRight = lines(kHalfHigh, kCellDotsHigh, kRightDots);

// The block elements, in the order ties are broken: halves first, then
// eighths, then quadrants.
constexpr BlockGlyph kBlocks[] = {
    {0x2580, lines(0, kHalfHigh, kAllDots), false},              // ▀ upper half
    {0x2584, lines(kHalfHigh, kCellDotsHigh, kAllDots), false},  // ▄ lower half
    {0x258C, lines(0, kCellDotsHigh, kLeftDots), false},         // ▌ left half
    {0x2590, lines(0, kCellDotsHigh, kRightDots), true},         // ▐ right half
    {0x2594, lines(0, kEighthHigh, kAllDots), false},            // ▔ upper eighth
    {0x2581, lines(kCellDotsHigh - 1 * kEighthHigh, kCellDotsHigh, kAllDots), false},  // ▁
    {0x2582, lines(kCellDotsHigh - 2 * kEighthHigh, kCellDotsHigh, kAllDots), false},  // ▂
    {0x2583, lines(kCellDotsHigh - 3 * kEighthHigh, kCellDotsHigh, kAllDots), false},  // ▃
    {0x2585, lines(kCellDotsHigh - 5 * kEighthHigh, kCellDotsHigh, kAllDots), false},  // ▅
    {0x2586, lines(kCellDotsHigh - 6 * kEighthHigh, kCellDotsHigh, kAllDots), false},  // ▆
    {0x2587, lines(kCellDotsHigh - 7 * kEighthHigh, kCellDotsHigh, kAllDots), false},  // ▇
    {0x258F, lines(0, kCellDotsHigh, left_dots(1)), false},  // ▏ left eighth
    {0x258E, lines(0, kCellDotsHigh, left_dots(2)), false},  // ▎
    {0x258D, lines(0, kCellDotsHigh, left_dots(3)), false},  // ▍
    {0x258B, lines(0, kCellDotsHigh, left_dots(5)), false},  // ▋
    {0x258A, lines(0, kCellDotsHigh, left_dots(6)), false},  // ▊
    {0x2589, lines(0, kCellDotsHigh, left_dots(7)), false},  // ▉
    {0x2595, lines(0, kCellDotsHigh, 0x01), false},          // ▕ right eighth
    {0x2598, kUpperLeft, true},                              // ▘
    {0x259D, kUpperRight, true},                             // ▝
    {0x2596, kLowerLeft, true},                              // ▖
    {0x2597, kLowerRight, true},                             // ▗
    {0x259A, kUpperLeft | kLowerRight, true},                // ▚
    {0x259E, kUpperRight | kLowerLeft, true},                // ▞
    {0x259B, kUpperLeft | kUpperRight | kLowerLeft, true},   // ▛
    {0x259C, kUpperLeft | kUpperRight | kLowerRight, true},  // ▜
    {0x2599, kUpperLeft | kLowerLeft | kLowerRight, true},   // ▙
    {0x259F, kUpperRight | kLowerLeft | kLowerRight, true},  // ▟
};

// The masks packed at compile time, in the order of kBlocks: graphics_cell uses one index for
// both.
constexpr auto kBlockLines = [] {
  std::array<Lines, std::size(kBlocks)> lines{};
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = pack(kBlocks[i].mask);
  return lines;
}();

// How many of the 128 dots differ between `a` (or its complement) and `b`: XOR leaves one bit for
// each. For the same pair the inverse count is 128 minus the plain one.
int mismatches(const Lines& a, const Lines& b, bool inverse) {
  int n = 0;
  for (size_t w = 0; w < a.size(); ++w) n += count_dots((inverse ? ~a[w] : a[w]) ^ b[w]);
  return n;
}

void set_glyph(Cell& cell, std::string_view utf8) {
  cell.size = static_cast<uint8_t>(std::min(utf8.size(), cell.glyph.size()));
  std::memcpy(cell.glyph.data(), utf8.data(), cell.size);
}

// The three-byte UTF-8 form used here is valid only from U+0800 to U+FFFF: 0x2580 becomes E2 96
// 80.
void set_code_point(Cell& cell, char32_t cp) {
  // Block elements and everything else we build are in the BMP.
  char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                   static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (cp & 0x3F))};
  set_glyph(cell, std::string_view(bytes, sizeof bytes));
}

}  // namespace

bool CellDots::uniform() const {
  if (fg == bg) return true;
  for (uint8_t line : mask) {
    if (line != 0) return false;
  }
  return true;
}

CellPlanes cell_planes(const Screen& screen, int row, int column) {
  // The byte of the cell's top dot line; each further line is kLineBytes on. Row and column are
  // not checked, so they must lie within kRows and kColumns.
  const size_t base = static_cast<size_t>(row * kCellDotsHigh * kLineBytes + column);
  CellPlanes planes{};
  for (size_t p = 0; p < planes.size(); ++p) {
    const uint8_t* plane = screen.planes[p];
    for (size_t y = 0; y < kCellDotsHigh; ++y) {
      planes[p][y / kLinesPerWord] |= uint64_t{plane[base + y * kLineBytes]}
                                      << (8 * (y % kLinesPerWord));
    }
  }
  return planes;
}

namespace {

CellDots dots_of(const Screen& screen, const CellPlanes& planes) {
  CellDots d;
  if (!screen.graphics_shown) return d;
  uint64_t any = 0;
  for (const Lines& lines : planes) {
    for (uint64_t word : lines) any |= word;
  }
  if (any == 0) {
    d.fg = d.bg = screen.palette[0];
    return d;
  }
  // The dots of each palette number: those whose three plane bits spell it.
  std::array<int, kColours> counts{};
  std::array<Lines, kColours> masks{};
  for (size_t number = 0; number < kColours; ++number) {
    // Counting by colour, not by palette number, joins numbers that the palette shows alike. The
    // mask keeps the index below 8. Each dot has exactly one number, so none is counted twice.
    const uint8_t colour = screen.palette[number] & (kColours - 1);
    for (size_t w = 0; w < Lines{}.size(); ++w) {
      // Starts with every dot and keeps those whose plane bits match: number 5 (binary 101) needs
      // planes 0 and 2 set and plane 1 clear.
      uint64_t dots = ~uint64_t{0};
      for (size_t p = 0; p < planes.size(); ++p) {
        dots &= ((number >> p) & 1) != 0 ? planes[p][w] : ~planes[p][w];
      }
      masks[colour][w] |= dots;
      counts[colour] += count_dots(dots);
    }
  }
  size_t first = 0;
  for (size_t c = 1; c < counts.size(); ++c) {
    // Only a greater count replaces, so the lower colour wins a tie: with 64 dots each of 2 and 5,
    // bg becomes 2 and fg 5.
    if (counts[c] > counts[first]) first = c;
  }
  // second == first means none found yet. With a single colour it stays so, which gives fg == bg
  // and a uniform cell.
  size_t second = first;
  for (size_t c = 0; c < counts.size(); ++c) {
    if (c == first || counts[c] == 0) continue;
    if (second == first || counts[c] > counts[second]) second = c;
  }
  d.bg = static_cast<uint8_t>(first);
  d.fg = static_cast<uint8_t>(second);
  // Every dot not in the commonest colour.
  Lines rest = masks[first];
  // Third and further colours are drawn as fg too: with 100 dots of 0, 20 of 4 and 8 of 7, the
  // mask marks 28 dots and all show as 4.
  for (uint64_t& word : rest) word = ~word;
  d.mask = unpack(rest);
  return d;
}

}  // namespace

CellDots cell_dots(const Screen& screen, int row, int column) {
  return dots_of(screen, cell_planes(screen, row, column));
}

Cell graphics_cell(const CellDots& dots, bool ambiguous_wide) {
  if (dots.uniform()) return blank(dots.bg);
  const BlockGlyph* best = nullptr;
  bool best_inverse = false;
  // One more than the worst possible 128, so the first block tried is always taken and `best` is
  // not null below.
  int best_error = kCellDotsWide * kCellDotsHigh + 1;
  // The set dots in the foreground win a tie: the picture's colours then
  // stay where they are when a wall grows or shrinks.
  const Lines mask = pack(dots.mask);
  // With only the top line set, ▔ misses by 8 dots, and so does ▇ inverted. The inverse pass comes
  // second and has to be strictly better, so ▔ is kept.
  for (bool inverse : {false, true}) {
    for (size_t i = 0; i < std::size(kBlocks); ++i) {
      const BlockGlyph& block = kBlocks[i];
      // A glyph drawn two columns wide would shift the rest of the row, so only the right half and
      // the ten quadrant shapes remain.
      if (ambiguous_wide && !block.one_column) continue;
      int error = mismatches(mask, kBlockLines[i], inverse);
      if (error < best_error) {
        best = &block;
        best_inverse = inverse;
        best_error = error;
      }
    }
  }
  Cell cell;
  set_code_point(cell, best->cp);
  cell.fg = best_inverse ? dots.bg : dots.fg;
  cell.bg = best_inverse ? dots.fg : dots.bg;
  return cell;
}

GraphicsCell graphics_of(const Screen& screen, const CellPlanes& planes, bool ambiguous_wide) {
  const CellDots dots = dots_of(screen, planes);
  // `under` is the commonest colour of the dots, not cell.bg: after an inverse match the cell's
  // own bg is the less common colour.
  return {graphics_cell(dots, ambiguous_wide), dots.bg};
}

void compose_row(const Screen& screen, int row, const GraphicsCell* graphics, bool ambiguous_wide,
                 Cell* out) {
  const bool blink_hidden = !pc98::blink_visible(screen.frames);
  for (int column = 0; column < kColumns; ++column) {
    const size_t at = static_cast<size_t>(column);
    const size_t i = static_cast<size_t>(row * kColumns + column);
    const uint8_t attr = screen.attrs[2 * i];
    const uint8_t b0 = screen.chars[2 * i];
    const uint8_t b1 = screen.chars[2 * i + 1];
    const uint8_t colour = static_cast<uint8_t>(attr >> pc98::kAttrColourShift);
    const bool visible =
        (attr & pc98::kAttrShown) != 0 && !((attr & pc98::kAttrBlink) != 0 && blink_hidden);
    const bool reverse = (attr & pc98::kAttrReverse) != 0;
    const bool underline = (attr & pc98::kAttrUnderline) != 0;

    auto text_cell = [&](std::string_view glyph) {
      Cell cell;
      set_glyph(cell, glyph);
      // Reverse fills the cell with the colour and lets the graphics
      // show through the character's dots.
      const uint8_t under = graphics[at].under;
      cell.fg = reverse ? under : colour;
      cell.bg = reverse ? colour : under;
      cell.underline = underline;
      return cell;
    };

    // The column test comes before the next character is read, so at the right edge nothing beyond
    // the row is touched. A half without its partner has b1 != 0, so it is drawn neither as a pair
    // nor as a single character and falls to the last two cases.
    const bool paired = b1 != 0 && (b1 & pc98::kRightHalfBit) == 0 && column + 1 < kColumns &&
                        screen.chars[2 * i + 2] == b0 &&
                        screen.chars[2 * i + 3] == (b1 | pc98::kRightHalfBit);
    if (paired && visible) {
      const auto jis_row = static_cast<uint8_t>(b0 + pc98::kJisRowOffset);
      // A full-width space is left to the cases below, one column at a time; its right half is
      // then judged by its own attribute.
      if (jis_row != kJisSpaceRow || b1 != kJisSpaceCell) {
        const std::string glyph = decode_jis(jis_row, b1);
        Cell left = text_cell(glyph);
        // The copy gives both columns the colours and underline worked out from the left one.
        Cell right = left;
        const GlyphWidth width = glyph_width(first_code_point(glyph));
        if (width == GlyphWidth::Two || (width == GlyphWidth::Ambiguous && ambiguous_wide)) {
          left.kind = Cell::Kind::Wide;
          right.kind = Cell::Kind::WideRight;
        } else {
          // Drawn one column wide: a space fills the second column.
          set_glyph(right, " ");
        }
        out[at] = left;
        out[at + 1] = right;
        // The loop's own step then passes over the right column, already written.
        ++column;
        continue;
      }
    }

    if (visible && b1 == 0 && b0 != ' ') {
      // Most text is ASCII, itself in UTF-8.
      if (b0 > ' ' && b0 < 0x7F) {
        const char ascii = static_cast<char>(b0);
        out[at] = text_cell(std::string_view(&ascii, 1));
        continue;
      }
      // Codes outside printable ASCII; one that decodes to a space counts as nothing shown.
      const std::string glyph = decode_single(b0);
      if (glyph != " ") {
        out[at] = text_cell(glyph);
        continue;
      }
    }
    // A reversed blank is a solid cell of the text's colour and hides the graphics.
    if (visible && reverse) {
      out[at] = blank(colour);
      continue;
    }
    out[at] = graphics[at].cell;
  }
}

// Each row's graphics are worked out in full before its text, since text cells need the colour
// beneath them. Every cell of `out` is written anew; the screen's scrolls and writes are not used
// to skip any.
void compose(const Screen& screen, bool ambiguous_wide, Cells& out) {
  std::array<GraphicsCell, kColumns> graphics;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      graphics[static_cast<size_t>(column)] =
          graphics_of(screen, cell_planes(screen, row, column), ambiguous_wide);
    }
    compose_row(screen, row, graphics.data(), ambiguous_wide,
                &out[static_cast<size_t>(row * kColumns)]);
  }
}

}  // namespace host::term
