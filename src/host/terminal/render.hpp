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
//
// On a terminal one row short of the screen (80 x 24, the common size) one
// row is left out: a row that is blank at the time (no character, no
// underline, black, and not the cursor's). During play the rows below the
// cave are blank, on the prompt and the title screen the bottom rows; the
// row left out stays the same as long as it stays blank, and when it does
// not, the lowest blank row is taken and the picture is drawn afresh. With
// no row blank at all the row left out stays as it was.
//
// Notes of the host's own (start_notes) go where the host puts them
// outside the picture (below it, beside it), or else over the lowest blank
// rows of the picture, white on black, as long as those rows stay blank.
#pragma once

#include <array>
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

// Where the host's notes go outside the picture: the terminal's row and
// column (0-based) of their first line's start, and how many lines fit
// there; none (`lines` 0): over the picture's blank rows.
struct NoteArea {
  int row = 0;
  int column = 0;
  int lines = 0;
  bool operator==(const NoteArea&) const = default;
};

class Renderer {
 public:
  explicit Renderer(bool ambiguous_wide) : next_(ambiguous_wide) {}

  // Where the top left cell is on the terminal (0-based row and column).
  void set_origin(int row, int column);
  // Whether the terminal has a row fewer than the screen, so that one blank
  // row is left out.
  void set_one_row_short(bool short_of_one);
  // The screen's row left out, -1 when none is.
  int left_out() const { return left_out_; }
  // The host's notes, one a line (none: no notes), and where they go.
  void set_notes(std::vector<std::string> lines, NoteArea area = {});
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
  // The terminal's row (1-based, as the sequences count) of a screen row.
  int terminal_row(int row) const {
    return origin_row_ + row + (left_out_ >= 0 && row > left_out_ ? 0 : 1);
  }
  // Picks the row to leave out of the composed screen; true when it moved.
  bool choose_left_out(const Screen& screen);
  bool blank_row(int row, const Screen& screen) const;
  // Where the notes go over the picture in this render; the rows they
  // leave are painted afresh.
  void plan_notes(const Screen& screen);
  // Draws the notes where they go, after the picture.
  void draw_notes(bool full, std::string& out);

  int origin_row_ = 0;
  int origin_column_ = 0;
  bool full_ = true;  // the next render draws everything
  bool one_row_short_ = false;
  int left_out_ = -1;
  std::vector<std::string> notes_;
  NoteArea area_;
  NoteArea drawn_area_;  // where lines were drawn outside the picture
  bool notes_changed_ = false;
  std::array<int, kRows> note_over_{};    // 1 + the note over each row, 0 none
  std::array<bool, kRows> forced_{};      // rows to paint whatever changed
  std::array<bool, kRows> repainted_{};   // rows painted in this render
  std::array<bool, kRows> note_moved_{};  // rows whose note is new in this render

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
