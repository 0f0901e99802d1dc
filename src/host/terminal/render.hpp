// The bytes that bring a terminal from one picture of the screen to the
// next.
//
// Only changed cells are sent. The cursor is moved by whichever sequence is
// shortest from where it is known to stand, and cells between two changes
// are printed again when that is shorter than moving over them; after a
// character whose width terminals may disagree on, the next cell is placed
// afresh, so that a character drawn narrower or wider than we expect cannot
// shift the rest of its row. A row wholly inside the graphics' scroll is
// moved on the terminal too (its cells deleted at the left) when that and
// the cells then differing take fewer bytes than the cells differing where
// it stands.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/terminal/compose.hpp"
#include "host/terminal/live_cells.hpp"
#include "machine/host.hpp"

namespace host::term {

// SGR colour parameters of a colour number (the machine's order: bit 0
// blue, bit 1 red, bit 2 green) in the terminal's ANSI order.
int ansi_colour(uint8_t colour);

class Renderer {
 public:
  explicit Renderer(bool ambiguous_wide) : next_(ambiguous_wide) {}

  // Where the top left cell is on the terminal (0-based row and column).
  void set_origin(int row, int column);
  // The terminal's picture is lost (cleared, resized, the program came
  // back from a stop): the next render draws everything.
  void invalidate();
  // Appends the bytes that bring the terminal from the last picture to this
  // one; returns false (and appends nothing) when nothing changed.
  bool render(const Screen& screen, std::string& out);
  // A frame not rendered: the next render still knows what it wrote.
  void pass(const Screen& screen) { next_.pass(screen.frames, screen.writes); }

  const Cells& cells() const { return shown_; }

 private:
  // The terminal's state as our bytes left it; -1 / false: not known.
  struct Pen {
    int row = -1;
    int column = -1;
    bool style_known = false;
    uint8_t fg = 0;
    uint8_t bg = 0;
    bool underline = false;
  };
  using Row = std::array<Cell, kColumns>;

  // The bytes of the shortest way from the pen to a cell.
  int move_cost(const Pen& pen, int row, int column) const;
  void move_to(Pen& pen, int row, int column, std::string& out) const;
  static void set_style(Pen& pen, const Cell& cell, std::string& out);
  // Appends what brings the terminal's `row`, showing `shown`, to the
  // composed cells (all of them with `all`); the row then shows them. Stops
  // short once `out` has come to `limit` bytes.
  void paint(int row, const Cell* shown, Pen& pen, bool all, std::string& out,
             size_t limit = std::string::npos) const;
  void draw(int row, int column, Pen& pen, std::string& out) const;
  // The cells from the pen's column up to `column`, already shown as
  // composed, printed again if that is shorter than moving over them.
  bool reprint_over(int row, int column, Pen& pen, std::string& out) const;
  // How far the scrolls of this frame move `row` left (0: not at all).
  static int shift_of(const pc98::FrameScrolls& scrolls, int row);

  int origin_row_ = 0;
  int origin_column_ = 0;
  bool full_ = true;  // the next render draws everything

  LiveCells next_;  // what the terminal is to show
  Cells shown_{};   // what it shows
  Pen pen_;
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int cursor_row_ = -1;
  int cursor_column_ = -1;

  // A row's two ways, worked out side by side.
  std::string moved_bytes_;
  std::string still_bytes_;
  Row moved_row_;
};

}  // namespace host::term
