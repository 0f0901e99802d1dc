// The PC-9801's screen as 80 x 25 terminal cells.
//
// The text layer gives each cell its character and colour. Where it shows
// nothing (a space, a secret cell, blinking text in its hidden phase) the
// graphics under it show through: the cell's background takes the colour
// of the graphics there, and a cell whose 8 x 16 dots are partly set gets
// the block element (halves, eighths, quadrants) that matches its dots
// best, so that a wall one dot line thick still shows.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/terminal/glyph_width.hpp"
#include "machine/host.hpp"

namespace host::term {

constexpr int kColumns = pc98::kTextColumns;
constexpr int kRows = pc98::kTextRows;
constexpr int kCells = kColumns * kRows;
constexpr int kCellDotsWide = 8;
constexpr int kCellDotsHigh = 16;
constexpr int kColours = 8;
constexpr int kColourPlanes = 3;  // blue, red, green: the 8-colour mode

// JIS X 0208 full-width space: a blank double-width cell pair.
constexpr uint8_t kJisSpaceRow = 0x21;
constexpr uint8_t kJisSpaceCell = 0x21;

// What the renderer reads of the machine.
using Screen = pc98::Screen;

// One terminal cell as drawn.
struct Cell {
  enum class Kind : uint8_t {
    Single,     // one column
    Wide,       // a character two columns wide, over this cell and the next
    WideRight,  // the second column of the Wide cell before it
  };
  std::array<char, 4> glyph{' ', 0, 0, 0};  // UTF-8
  uint8_t size = 1;
  Kind kind = Kind::Single;
  uint8_t fg = 0;  // colour numbers 0..7
  uint8_t bg = 0;
  bool underline = false;

  std::string_view text() const { return {glyph.data(), size}; }
  // Cells are compared by the thousand at every frame: the glyph's bytes as
  // one word, not through the library's memcmp.
  bool operator==(const Cell& other) const {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, glyph.data(), sizeof a);
    std::memcpy(&b, other.glyph.data(), sizeof b);
    return a == b && size == other.size && kind == other.kind && fg == other.fg && bg == other.bg &&
           underline == other.underline;
  }
};
static_assert(sizeof(Cell::glyph) == sizeof(uint32_t));

using Cells = std::array<Cell, kCells>;

// The dots of one graphics cell reduced to its two commonest colours:
// `mask` (a byte a dot line, most significant bit leftmost) marks the dots
// drawn in `fg`, the rest are `bg`.
struct CellDots {
  uint8_t fg = 0;
  uint8_t bg = 0;
  std::array<uint8_t, kCellDotsHigh> mask{};
  bool uniform() const;
};

// A cell's dots in each colour plane: its 16 dot lines eight to a word, a
// byte a line.
using CellLines = std::array<uint64_t, kCellDotsHigh / 8>;
using CellPlanes = std::array<CellLines, kColourPlanes>;

CellPlanes cell_planes(const Screen& screen, int row, int column);
CellDots cell_dots(const Screen& screen, int row, int column);

// The cell for graphics dots alone. A partly set cell always gets a block
// element, never a blank or a full block; with `ambiguous_wide` only those
// block elements that every terminal draws one column wide.
Cell graphics_cell(const CellDots& dots, bool ambiguous_wide);

// What the graphics show in one cell: the cell drawn for them alone, and
// the colour that text drawn there takes as its background.
struct GraphicsCell {
  Cell cell;
  uint8_t under = 0;
};

// The graphics cell of the dots `planes`, under the screen's palette.
GraphicsCell graphics_of(const Screen& screen, const CellPlanes& planes, bool ambiguous_wide);

// One row of the screen as terminal cells (kColumns of them), over the
// row's graphics cells `graphics` (kColumns of them too).
void compose_row(const Screen& screen, int row, const GraphicsCell* graphics, bool ambiguous_wide,
                 Cell* out);

// The whole screen as terminal cells. `ambiguous_wide`: the terminal draws
// East Asian ambiguous characters (※ ●) two columns wide.
void compose(const Screen& screen, bool ambiguous_wide, Cells& out);

// A cell with nothing drawn in it, over the colour `colour`.
inline Cell blank(uint8_t colour) {
  Cell cell;
  cell.bg = colour;
  return cell;
}

}  // namespace host::term
