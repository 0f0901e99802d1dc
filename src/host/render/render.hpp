// The picture: the machine's text and graphics screens as the PC-9801's
// monitor showed them, as 640 x 400 RGBA pixels. The window and the
// screenshots share it.
//
// The graphics planes go through the 8-colour digital palette (drawn only
// while the graphics screen is shown); the text screen lies over them: each
// cell's glyph from the embedded font in its attribute's colour, its clear
// dots letting the graphics show through. Reverse swaps set and clear dots,
// secret cells are not drawn, blinking cells lose their dots for the last
// 24 of every 96 frames, underline sets the cell's last line and the
// vertical line its leftmost column. The console's cursor, while shown, is
// a full block that reverses its cell, lit for 24 frames and dark for 24.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/host.hpp"

namespace host {

constexpr int kFrameWidth = 640, kFrameHeight = 400;
constexpr int kFrameBytesPerPixel = 4;  // R G B A
constexpr int kFrameBytes = kFrameWidth * kFrameHeight * kFrameBytesPerPixel;

// The cursor: lit for 24 frames, dark for 24.
constexpr uint64_t kCursorPhaseFrames = 24;

// Whether the cursor is lit at that retrace count.
constexpr bool cursor_lit(uint64_t frames) { return (frames / kCursorPhaseFrames) % 2 == 0; }
// Whether a cell's text blinks: shown, with the blink attribute.
constexpr bool attr_blinks(uint8_t attr) {
  return (attr & (pc98::kAttrBlink | pc98::kAttrShown)) == (pc98::kAttrBlink | pc98::kAttrShown);
}

// The RGB of a colour number (bit 0 blue, 1 red, 2 green, full intensity).
struct Rgb {
  uint8_t r, g, b;
};
Rgb colour_rgb(int colour);

// How a frame's pixels are laid out.
enum class PixelOrder {
  kRgbaBytes,  // bytes R G B A: PNG's order
  kXrgbWord,   // 32-bit words 0xAARRGGBB in the host's byte order: what
               // most renderers keep natively
};

// Draws the picture into `rgba`, kFrameBytes of R G B A (A always 255),
// line by line from the top left. The blink and cursor phases come from
// screen.frames.
void render_frame(const pc98::Screen& screen, uint8_t* rgba);
// The same in either order (A, or the word's top byte, always 255).
void render_frame(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order);
// Only text rows [first_row, end_row) and the graphics lines under them;
// the rest of `pixels` is left as it was.
void render_rows(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, int first_row,
                 int end_row);

// Only the cells of text rows [first_row, end_row) and columns
// [first_column, end_column), with the graphics under them.
void render_cells(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, int first_row,
                  int end_row, int first_column, int end_column);
// Only lines [top, bottom) (0..16) of the cells of text row `row` and
// columns [first_column, end_column), with the graphics under them.
void render_cell_lines(const pc98::Screen& screen, uint8_t* pixels, PixelOrder order, int row,
                       int top, int bottom, int first_column, int end_column);
// The dots a text cell sets over the graphics (with the cursor on it when
// `at_cursor`), its 16 lines into `lines`, the leftmost dot in bit 7; the
// set dots take the colour of the attribute's top three bits.
void cell_dots(uint8_t byte0, uint8_t byte1, uint8_t attr, bool blink_on, bool at_cursor,
               uint8_t* lines);
// Whether a text cell sets any dot over the graphics (with the cursor on it
// when `at_cursor`); a cell that does not shows the graphics alone.
bool cell_sets_dots(uint8_t byte0, uint8_t byte1, uint8_t attr, bool blink_on, bool at_cursor);

// Everything the picture depends on, so that a host can tell an unchanged
// picture from a new one without drawing it, and which text rows (each
// over 16 lines of graphics) changed.
class PictureKey {
 public:
  // Takes the screen's current state; true when it differs from the last
  // one taken (always true the first time).
  bool update(const pc98::Screen& screen);
  // Bit r set for each text row r that changed at the last update.
  uint32_t changed_rows() const { return changed_rows_; }

 private:
  struct Global {
    bool graphics = false;
    uint8_t palette[8] = {};
    bool operator==(const Global&) const = default;
  };
  struct CursorState {
    bool lit = false;  // shown, and in its lit phase
    int column = 0, row = 0;
    bool operator==(const CursorState&) const = default;
  };

  bool first_ = true;
  Global global_;
  bool blink_ = false;
  CursorState cursor_;
  std::vector<uint8_t> chars_, attrs_, planes_;
  uint32_t changed_rows_ = 0;
};

}  // namespace host
