#include "host/render/render.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/render/font.hpp"

namespace host {

namespace {

constexpr int kColours = 8;
constexpr uint8_t kColourMask = kColours - 1;
constexpr uint8_t kFullIntensity = 0xFF;
constexpr uint8_t kOpaque = 0xFF;
constexpr int kColourBlueBit = 0, kColourRedBit = 1, kColourGreenBit = 2;

// The planes that make up a dot's palette number in 8-colour mode, as its
// bits 0, 1 and 2; the intensity plane belongs to the 16-colour mode.
constexpr int kBluePlane = 0, kRedPlane = 1, kGreenPlane = 2;
constexpr int kPlaneLineBytes = pc98::kGraphicsWidth / 8;
constexpr int kDotsPerByte = 8;
constexpr uint8_t kLeftmostDot = 0x80;

constexpr int kCellWidth = kNarrowGlyphWidth;
constexpr int kCellLines = kGlyphLines;
constexpr int kLastCellLine = kCellLines - 1;
constexpr uint8_t kAllDots = 0xFF;

uint32_t pack(Rgb c, PixelOrder order) {
  if (order == PixelOrder::kXrgbWord) {
    return static_cast<uint32_t>(kOpaque) << 24 | static_cast<uint32_t>(c.r) << 16 |
           static_cast<uint32_t>(c.g) << 8 | c.b;
  }
  const uint8_t bytes[kFrameBytesPerPixel] = {c.r, c.g, c.b, kOpaque};
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline void store(uint8_t* rgba, size_t pixel, uint32_t value) {
  std::memcpy(rgba + pixel * kFrameBytesPerPixel, &value, sizeof value);
}

// A byte of a plane with each of its dots as a byte of its own (0 or 1),
// the leftmost dot (bit 7) in the lowest byte.
constexpr auto kDotBytes = [] {
  std::array<uint64_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) {
    for (int d = 0; d < kDotsPerByte; ++d) {
      if ((byte & (kLeftmostDot >> d)) != 0) table[byte] |= uint64_t{1} << (8 * d);
    }
  }
  return table;
}();

size_t pixel_index(int x, int y) { return static_cast<size_t>(y * kFrameWidth + x); }

// Text cells of rows [first, end) and columns [left, right), and the
// graphics under them; of each row, lines [top, bottom).
struct Rows {
  int first, end;
  int left = 0, right = pc98::kTextColumns;
  int top = 0, bottom = kCellLines;
};

// Two neighbouring dots' palette numbers, the left one in bits 0-2 and the
// right one in bits 3-5, for each of the four pairs of a byte of the
// planes, in bytes 0, 2, 4 and 6: the planes' bits side by side.
constexpr uint64_t pair_numbers(unsigned blue, unsigned red, unsigned green) {
  const uint64_t numbers = kDotBytes[blue] | kDotBytes[red] << 1 | kDotBytes[green] << 2;
  return numbers | numbers >> 5;
}
constexpr int kPairs = kDotsPerByte / 2;
constexpr int kPairNumbers = kColours * kColours;
constexpr unsigned kPairMask = kPairNumbers - 1;

// What the graphics are drawn from: looked up once for all the lines drawn.
struct Graphics {
  bool shown;
  uint32_t dot[kColours];  // each palette number's pixel
  // The two pixels of each pair of palette numbers, the left one first in
  // memory: a byte of the planes is four stores.
  uint64_t pair[kPairNumbers];
  const uint8_t* blue;
  const uint8_t* red;
  const uint8_t* green;
};

Graphics graphics_of(const pc98::Screen& screen, const uint32_t* colours) {
  Graphics g{};
  g.shown = screen.graphics_shown;
  for (int n = 0; n < kColours; ++n) {
    g.dot[n] = g.shown ? colours[screen.colour(n) & kColourMask] : colours[0];
  }
  for (unsigned n = 0; n < kPairNumbers; ++n) {
    const uint32_t two[2] = {g.dot[n % kColours], g.dot[n / kColours]};
    std::memcpy(&g.pair[n], two, sizeof g.pair[n]);
  }
  g.blue = screen.plane(kBluePlane);
  g.red = screen.plane(kRedPlane);
  g.green = screen.plane(kGreenPlane);
  return g;
}

// The dots of plane bytes [left, right) of lines [first, end), 80 bytes to
// a line; one call for all the lines of a run of cells.
void draw_graphics_bytes(const Graphics& g, uint8_t* __restrict rgba, int first, int end, int left,
                         int right) {
  constexpr size_t kPairBytes = sizeof(uint64_t);
  // Held apart from `g` and said not to overlap the pixels: otherwise the
  // compiler takes a private copy of the table at every call, in case the
  // stores change it.
  const uint8_t* __restrict blue = g.blue;
  const uint8_t* __restrict red = g.red;
  const uint8_t* __restrict green = g.green;
  const uint64_t* __restrict pair = g.pair;
  for (int y = first; y < end; ++y) {
    const auto line = static_cast<size_t>(y * kPlaneLineBytes);
    const size_t begin = line + static_cast<size_t>(left), stop = line + static_cast<size_t>(right);
    if (!g.shown) {
      for (size_t i = begin * kDotsPerByte; i < stop * kDotsPerByte; ++i) store(rgba, i, g.dot[0]);
      continue;
    }
    for (size_t i = begin; i < stop; ++i) {
      const uint64_t pairs = pair_numbers(blue[i], red[i], green[i]);
      uint8_t* at = rgba + i * kDotsPerByte * kFrameBytesPerPixel;
      for (int k = 0; k < kPairs; ++k) {
        const uint64_t two = pair[(pairs >> (16 * k)) & kPairMask];
        std::memcpy(at + static_cast<size_t>(k) * kPairBytes, &two, kPairBytes);
      }
    }
  }
}

void draw_graphics(const pc98::Screen& screen, const uint32_t* colours, uint8_t* rgba, Rows rows) {
  const Graphics g = graphics_of(screen, colours);
  if (rows.top == 0 && rows.bottom == kCellLines) {
    draw_graphics_bytes(g, rgba, rows.first * kCellLines, rows.end * kCellLines, rows.left,
                        rows.right);
    return;
  }
  for (int row = rows.first; row < rows.end; ++row) {
    draw_graphics_bytes(g, rgba, row * kCellLines + rows.top, row * kCellLines + rows.bottom,
                        rows.left, rows.right);
  }
}

// The 16 lines of dots of one cell before its attribute is applied.
void cell_glyph(uint8_t byte0, uint8_t byte1, uint8_t* lines) {
  if (byte1 == 0) {
    std::memcpy(lines, glyph8x16(byte0), kCellLines);
    return;
  }
  const int row = byte0 + pc98::kJisRowOffset;
  const int cell = byte1 & pc98::kJisCellMask;
  const uint8_t* glyph = glyph16x16(static_cast<uint16_t>((row << 8) | cell));
  const int half = (byte1 & pc98::kRightHalfBit) != 0 ? 1 : 0;
  for (int line = 0; line < kCellLines; ++line) lines[line] = glyph[2 * line + half];
}

}  // namespace

void cell_dots(uint8_t byte0, uint8_t byte1, uint8_t attr, bool blink_on, bool at_cursor,
               uint8_t* lines) {
  std::fill(lines, lines + kCellLines, uint8_t{0});
  if ((attr & pc98::kAttrShown) != 0) {
    cell_glyph(byte0, byte1, lines);
    if ((attr & pc98::kAttrVerticalLine) != 0) {
      for (int line = 0; line < kCellLines; ++line) {
        lines[line] = static_cast<uint8_t>(lines[line] | kLeftmostDot);
      }
    }
    if ((attr & pc98::kAttrUnderline) != 0) lines[kLastCellLine] = kAllDots;
    if ((attr & pc98::kAttrBlink) != 0 && !blink_on)
      std::fill(lines, lines + kCellLines, uint8_t{0});
    if ((attr & pc98::kAttrReverse) != 0) {
      for (int line = 0; line < kCellLines; ++line)
        lines[line] = static_cast<uint8_t>(~lines[line]);
    }
  }
  if (at_cursor) {
    for (int line = 0; line < kCellLines; ++line) lines[line] = static_cast<uint8_t>(~lines[line]);
  }
}

namespace {

void draw_text(const pc98::Screen& screen, const uint32_t* colours, uint8_t* rgba, Rows rows) {
  const uint8_t* chars = screen.chars;
  const uint8_t* attrs = screen.attrs;
  const uint64_t frames = screen.frames;
  const bool blink_on = pc98::blink_visible(frames);
  const pc98::Cursor cursor = screen.cursor;
  const bool cursor_on = cursor.shown && cursor_lit(frames);

  for (int row = rows.first; row < rows.end; ++row) {
    for (int column = rows.left; column < rows.right; ++column) {
      const size_t at = static_cast<size_t>(2 * (row * pc98::kTextColumns + column));
      const uint8_t attr = attrs[at];
      const bool shown = (attr & pc98::kAttrShown) != 0;
      const bool at_cursor = cursor_on && row == cursor.row && column == cursor.column;
      if (!shown && !at_cursor) continue;

      uint8_t lines[kCellLines] = {};
      cell_dots(chars[at], chars[at + 1], attr, blink_on, at_cursor, lines);

      const uint32_t colour = colours[attr >> pc98::kAttrColourShift];
      for (int line = rows.top; line < rows.bottom; ++line) {
        const unsigned bits = lines[line];
        if (bits == 0) continue;
        const size_t first = pixel_index(column * kCellWidth, row * kCellLines + line);
        for (int d = 0; d < kCellWidth; ++d) {
          if ((bits & (kLeftmostDot >> d)) != 0)
            store(rgba, first + static_cast<size_t>(d), colour);
        }
      }
    }
  }
}

}  // namespace

Rgb colour_rgb(int colour) {
  auto level = [colour](int bit) {
    return static_cast<uint8_t>((colour >> bit) & 1 ? kFullIntensity : 0);
  };
  return Rgb{level(kColourRedBit), level(kColourGreenBit), level(kColourBlueBit)};
}

void render_frame(const pc98::Screen& screen, uint8_t* rgba) {
  render_frame(screen, rgba, PixelOrder::kRgbaBytes);
}

void render_frame(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order) {
  render_rows(screen, pixels, order, 0, pc98::kTextRows);
}

void render_rows(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, int first_row,
                 int end_row) {
  render_cells(screen, pixels, order, first_row, end_row, 0, pc98::kTextColumns);
}

namespace {

void draw(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, Rows rows) {
  uint32_t colours[kColours];
  for (int c = 0; c < kColours; ++c) colours[c] = pack(colour_rgb(c), order);
  draw_graphics(screen, colours, pixels, rows);
  draw_text(screen, colours, pixels, rows);
}

}  // namespace

void render_cells(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, int first_row,
                  int end_row, int first_column, int end_column) {
  const Rows rows{std::clamp(first_row, 0, pc98::kTextRows),
                  std::clamp(end_row, 0, pc98::kTextRows),
                  std::clamp(first_column, 0, pc98::kTextColumns),
                  std::clamp(end_column, 0, pc98::kTextColumns)};
  if (rows.first >= rows.end || rows.left >= rows.right) return;
  draw(screen, pixels, order, rows);
}

void render_cell_lines(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, int row,
                       int top, int bottom, int first_column, int end_column) {
  const int first = std::clamp(row, 0, pc98::kTextRows);
  Rows rows{first,
            std::clamp(row + 1, first, pc98::kTextRows),
            std::clamp(first_column, 0, pc98::kTextColumns),
            std::clamp(end_column, 0, pc98::kTextColumns),
            std::clamp(top, 0, kCellLines),
            std::clamp(bottom, 0, kCellLines)};
  if (rows.first >= rows.end || rows.left >= rows.right || rows.top >= rows.bottom) return;
  draw(screen, pixels, order, rows);
}

bool cell_sets_dots(uint8_t byte0, uint8_t byte1, uint8_t attr, bool blink_on, bool at_cursor) {
  uint8_t lines[kCellLines];
  cell_dots(byte0, byte1, attr, blink_on, at_cursor, lines);
  for (uint8_t line : lines) {
    if (line != 0) return true;
  }
  return false;
}

bool PictureKey::update(const pc98::Screen& screen) {
  constexpr uint32_t kAllRows = (1u << pc98::kTextRows) - 1;
  constexpr size_t kRowBytes = 2 * pc98::kTextColumns;
  constexpr size_t kBandBytes = static_cast<size_t>(kPlaneLineBytes) * kCellLines;
  constexpr int kColourPlanes = 3;
  uint32_t changed = 0;

  Global global;
  global.graphics = screen.graphics_shown;
  for (int n = 0; n < kColours; ++n) global.palette[n] = global.graphics ? screen.colour(n) : 0;
  if (first_ || !(global == global_)) changed = kAllRows;
  global_ = global;

  const uint64_t frames = screen.frames;
  const pc98::Cursor cursor = screen.cursor;
  const CursorState now_cursor{cursor.shown && cursor_lit(frames), cursor.column, cursor.row};
  if (!(now_cursor == cursor_)) {
    auto mark = [&changed](const CursorState& c) {
      if (c.lit && c.row >= 0 && c.row < pc98::kTextRows) changed |= 1u << c.row;
    };
    mark(cursor_);
    mark(now_cursor);
    cursor_ = now_cursor;
  }

  if (first_) {
    chars_.assign(pc98::kTextBytes, 0);
    attrs_.assign(pc98::kTextBytes, 0);
    planes_.assign(kColourPlanes * static_cast<size_t>(pc98::kPlaneBytes), 0);
  }
  // Compared where they lie, copied only when they differ: most frames
  // change nothing.
  auto sync = [](uint8_t* kept, const uint8_t* bytes, size_t size) {
    if (std::memcmp(kept, bytes, size) == 0) return false;
    std::memcpy(kept, bytes, size);
    return true;
  };
  const uint8_t* chars = screen.chars;
  const uint8_t* attrs = screen.attrs;
  const bool blink = pc98::blink_visible(frames);
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const size_t at = static_cast<size_t>(row) * kRowBytes;
    bool row_changed = sync(&chars_[at], chars + at, kRowBytes);
    row_changed = sync(&attrs_[at], attrs + at, kRowBytes) || row_changed;
    if (blink != blink_) {
      // The blink phase shows only where something blinks.
      for (size_t cell = at; cell < at + kRowBytes && !row_changed; cell += 2) {
        row_changed = attr_blinks(attrs[cell]);
      }
    }
    // A hidden graphics screen shows nothing of its planes.
    if (global.graphics) {
      for (int plane = 0; plane < kColourPlanes; ++plane) {
        const size_t band = static_cast<size_t>(row) * kBandBytes;
        row_changed = sync(&planes_[static_cast<size_t>(plane) * pc98::kPlaneBytes + band],
                           screen.plane(plane) + band, kBandBytes) ||
                      row_changed;
      }
    }
    if (row_changed) changed |= 1u << row;
  }
  blink_ = blink;
  first_ = false;
  changed_rows_ = changed;
  return changed != 0;
}

}  // namespace host
