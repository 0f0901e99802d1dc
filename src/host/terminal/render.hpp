// The PC-9801's screen as 80 x 25 terminal cells, and the bytes that bring
// a terminal from one picture to the next.
//
// The text layer gives each cell its character and colour. Where it shows
// nothing (a space, a secret cell, blinking text in its hidden phase) the
// graphics under it show through: the cell's background takes the colour
// of the graphics there, and a cell whose 8 x 16 dots are partly set gets
// the block element (halves, eighths, quadrants) that matches its dots
// best, so that a wall one dot line thick still shows.
//
// Only changed cells are sent, each placed by explicit cursor positioning,
// so that a character drawn narrower or wider than we expect cannot shift
// the rest of its row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
struct Screen {
  const uint8_t* chars = nullptr;                      // pc98::kTextBytes
  const uint8_t* attrs = nullptr;                      // pc98::kTextBytes, even bytes used
  std::array<const uint8_t*, kColourPlanes> planes{};  // pc98::kPlaneBytes each
  std::array<uint8_t, kColours> palette{};             // palette number -> colour
  bool graphics_shown = true;
  pc98::Cursor cursor;
  uint64_t frames = 0;
  pc98::FrameScrolls scrolls;  // the graphics' scrolls since the last frame
};

Screen screen_of(const pc98::Panel& panel);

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
  bool operator==(const Cell&) const = default;
};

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

CellDots cell_dots(const Screen& screen, int row, int column);

// The cell for graphics dots alone. A partly set cell always gets a block
// element, never a blank or a full block; with `ambiguous_wide` only those
// block elements that every terminal draws one column wide.
Cell graphics_cell(const CellDots& dots, bool ambiguous_wide);

// The whole screen as terminal cells. `ambiguous_wide`: the terminal draws
// East Asian ambiguous characters (※ ●) two columns wide.
void compose(const Screen& screen, bool ambiguous_wide, Cells& out);

// A cell with nothing drawn in it, over the colour `colour`.
inline Cell blank(uint8_t colour) {
  Cell cell;
  cell.bg = colour;
  return cell;
}

// SGR colour parameters of a colour number (the machine's order: bit 0
// blue, bit 1 red, bit 2 green) in the terminal's ANSI order.
int ansi_colour(uint8_t colour);

class Renderer {
 public:
  explicit Renderer(bool ambiguous_wide) : ambiguous_wide_(ambiguous_wide) {}

  // Where the top left cell is on the terminal (0-based row and column).
  void set_origin(int row, int column);
  // The terminal's picture is lost (cleared, resized, the program came
  // back from a stop): the next render draws everything.
  void invalidate();
  // Appends the bytes that bring the terminal from the last picture to this
  // one; returns false (and appends nothing) when nothing changed.
  bool render(const Screen& screen, std::string& out);

  const Cells& cells() const { return shown_; }

 private:
  bool inputs_changed(const Screen& screen, bool blink_hidden);
  void move_to(int row, int column, std::string& out);
  void set_style(const Cell& cell, std::string& out);
  void draw(int index, std::string& out);
  // Moves the shown rows wholly inside the scroll as the terminal will.
  void shift_rows(const pc98::GraphicsScroll& scroll);

  bool ambiguous_wide_;
  int origin_row_ = 0;
  int origin_column_ = 0;
  bool full_ = true;  // the next render draws everything

  // The inputs of the last composition, to skip frames where nothing moved.
  std::vector<uint8_t> last_text_;
  std::vector<uint8_t> last_planes_;
  std::array<uint8_t, kColours> last_palette_{};
  bool last_graphics_shown_ = false;
  bool last_blink_hidden_ = false;

  // Rows moved left on the terminal this frame, by so many cells.
  struct Shift {
    int row, cells;
  };
  std::vector<Shift> shifts_;

  Cells next_{};
  Cells shown_{};  // what the terminal shows

  // The terminal's state as our bytes left it; -1 / false: not known.
  int at_row_ = -1;
  int at_column_ = -1;
  bool style_known_ = false;
  uint8_t style_fg_ = 0;
  uint8_t style_bg_ = 0;
  bool style_underline_ = false;
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int cursor_row_ = -1;
  int cursor_column_ = -1;
};

}  // namespace host::term
