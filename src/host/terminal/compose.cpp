// Composing the terminal cells: the text layer over the graphics, whose
// 8 x 16 dots a cell shows as its background colour and the block element
// that matches them best.
#include <algorithm>
#include <bit>
#include <cstring>

#include "host/common/text_decode.hpp"
#include "host/terminal/render.hpp"

namespace host::term {

namespace {

constexpr int kLineBytes = pc98::kGraphicsWidth / 8;
constexpr uint8_t kAllDots = 0xFF;
constexpr uint8_t kLeftDots = 0xF0;
constexpr uint8_t kRightDots = 0x0F;
constexpr int kHalfHigh = kCellDotsHigh / 2;
constexpr int kEighthHigh = kCellDotsHigh / 8;

using Mask = std::array<uint8_t, kCellDotsHigh>;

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

int mismatches(const Mask& a, const Mask& b, bool inverse) {
  int n = 0;
  for (size_t y = 0; y < a.size(); ++y) {
    uint8_t want = inverse ? static_cast<uint8_t>(~a[y]) : a[y];
    n += std::popcount(static_cast<uint8_t>(want ^ b[y]));
  }
  return n;
}

void set_glyph(Cell& cell, std::string_view utf8) {
  cell.size = static_cast<uint8_t>(std::min(utf8.size(), cell.glyph.size()));
  std::memcpy(cell.glyph.data(), utf8.data(), cell.size);
}

void set_code_point(Cell& cell, char32_t cp) {
  // Block elements and everything else we build are in the BMP.
  char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                   static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (cp & 0x3F))};
  set_glyph(cell, std::string_view(bytes, sizeof bytes));
}

}  // namespace

Screen screen_of(const pc98::Panel& panel) {
  Screen s;
  s.chars = panel.text_chars();
  s.attrs = panel.text_attrs();
  for (int p = 0; p < kColourPlanes; ++p)
    s.planes[static_cast<size_t>(p)] = panel.graphics_plane(p);
  for (int n = 0; n < kColours; ++n) s.palette[static_cast<size_t>(n)] = panel.palette(n);
  s.graphics_shown = panel.graphics_shown();
  s.cursor = panel.cursor();
  s.frames = panel.frames();
  s.scrolls = panel.frame_scrolls();
  return s;
}

bool CellDots::uniform() const {
  if (fg == bg) return true;
  for (uint8_t line : mask) {
    if (line != 0) return false;
  }
  return true;
}

CellDots cell_dots(const Screen& screen, int row, int column) {
  CellDots d;
  if (!screen.graphics_shown) return d;
  const size_t base = static_cast<size_t>(row * kCellDotsHigh * kLineBytes + column);
  bool any = false;
  for (int y = 0; y < kCellDotsHigh && !any; ++y) {
    const size_t at = base + static_cast<size_t>(y * kLineBytes);
    for (const uint8_t* plane : screen.planes) any = any || plane[at] != 0;
  }
  if (!any) {
    d.fg = d.bg = screen.palette[0];
    return d;
  }
  std::array<int, kColours> counts{};
  std::array<Mask, kColours> masks{};
  for (int y = 0; y < kCellDotsHigh; ++y) {
    const size_t at = base + static_cast<size_t>(y * kLineBytes);
    const uint8_t b = screen.planes[0][at];
    const uint8_t r = screen.planes[1][at];
    const uint8_t g = screen.planes[2][at];
    for (int bit = 0; bit < kCellDotsWide; ++bit) {
      const int number = ((b >> bit) & 1) | (((r >> bit) & 1) << 1) | (((g >> bit) & 1) << 2);
      const uint8_t colour = screen.palette[static_cast<size_t>(number)] & (kColours - 1);
      ++counts[colour];
      masks[colour][static_cast<size_t>(y)] |= static_cast<uint8_t>(1u << bit);
    }
  }
  size_t first = 0;
  for (size_t c = 1; c < counts.size(); ++c) {
    if (counts[c] > counts[first]) first = c;
  }
  size_t second = first;
  for (size_t c = 0; c < counts.size(); ++c) {
    if (c == first || counts[c] == 0) continue;
    if (second == first || counts[c] > counts[second]) second = c;
  }
  d.bg = static_cast<uint8_t>(first);
  d.fg = static_cast<uint8_t>(second);
  for (size_t c = 0; c < counts.size(); ++c) {
    if (c == first) continue;
    for (size_t y = 0; y < d.mask.size(); ++y) d.mask[y] |= masks[c][y];
  }
  return d;
}

Cell graphics_cell(const CellDots& dots, bool ambiguous_wide) {
  if (dots.uniform()) return blank(dots.bg);
  const BlockGlyph* best = nullptr;
  bool best_inverse = false;
  int best_error = kCellDotsWide * kCellDotsHigh + 1;
  // The set dots in the foreground win a tie: the picture's colours then
  // stay where they are when a wall grows or shrinks.
  for (bool inverse : {false, true}) {
    for (const BlockGlyph& block : kBlocks) {
      if (ambiguous_wide && !block.one_column) continue;
      int error = mismatches(dots.mask, block.mask, inverse);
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

void compose(const Screen& screen, bool ambiguous_wide, Cells& out) {
  const bool blink_hidden = !pc98::blink_visible(screen.frames);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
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
        const uint8_t under = cell_dots(screen, row, column).bg;
        cell.fg = reverse ? under : colour;
        cell.bg = reverse ? colour : under;
        cell.underline = underline;
        return cell;
      };

      const bool paired = b1 != 0 && (b1 & pc98::kRightHalfBit) == 0 && column + 1 < kColumns &&
                          screen.chars[2 * i + 2] == b0 &&
                          screen.chars[2 * i + 3] == (b1 | pc98::kRightHalfBit);
      if (paired && visible) {
        const auto jis_row = static_cast<uint8_t>(b0 + pc98::kJisRowOffset);
        if (jis_row != kJisSpaceRow || b1 != kJisSpaceCell) {
          const std::string glyph = decode_jis(jis_row, b1);
          Cell left = text_cell(glyph);
          Cell right = left;
          const GlyphWidth width = glyph_width(first_code_point(glyph));
          if (width == GlyphWidth::Two || (width == GlyphWidth::Ambiguous && ambiguous_wide)) {
            left.kind = Cell::Kind::Wide;
            right.kind = Cell::Kind::WideRight;
          } else {
            // Drawn one column wide: a space fills the second column.
            set_glyph(right, " ");
          }
          out[i] = left;
          out[i + 1] = right;
          ++column;
          continue;
        }
      }

      if (visible && b1 == 0) {
        const std::string glyph = decode_single(b0);
        if (glyph != " ") {
          out[i] = text_cell(glyph);
          continue;
        }
      }
      if (visible && reverse) {
        out[i] = blank(colour);
        continue;
      }
      out[i] = graphics_cell(cell_dots(screen, row, column), ambiguous_wide);
    }
  }
}

}  // namespace host::term
