// The bytes that bring a terminal from one picture of the screen to the
// next.
//
// Only changed cells are sent, each placed by explicit cursor positioning,
// so that a character drawn narrower or wider than we expect cannot shift
// the rest of its row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  void move_to(int row, int column, std::string& out);
  void set_style(const Cell& cell, std::string& out);
  void draw(int index, std::string& out);
  // Moves the shown rows wholly inside the scroll as the terminal will.
  void shift_rows(const pc98::GraphicsScroll& scroll);

  int origin_row_ = 0;
  int origin_column_ = 0;
  bool full_ = true;  // the next render draws everything

  // Rows moved left on the terminal this frame, by so many cells.
  struct Shift {
    int row, cells;
  };
  std::vector<Shift> shifts_;

  LiveCells next_;  // what the terminal is to show
  Cells shown_{};   // what it shows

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
