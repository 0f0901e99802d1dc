#include "host/terminal/render.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "host/terminal/tty.hpp"

namespace host::term {

namespace {

constexpr char kCsi[] = "\x1B[";
constexpr int kCsiSize = 2;
constexpr char kCursorPosition = 'H';  // CSI row ; column H (left out: 1)
constexpr char kCursorColumn = 'G';    // CSI column G
constexpr char kCursorForward = 'C';   // CSI count C
constexpr char kCursorBack = 'D';      // CSI count D
constexpr char kCarriageReturn = '\r';
constexpr char kDeleteCells = 'P';  // CSI count P: the rest of the row moves left
constexpr char kSgr = 'm';
constexpr char kEraseToEnd[] = "\x1B[K";  // the rest of the row

constexpr int kSgrReset = 0;
constexpr int kSgrUnderline = 4;
constexpr int kSgrNoUnderline = 24;
constexpr int kSgrForeground = 30;
constexpr int kSgrBackground = 40;
// The machine's colours are full intensity; the terminal's bright set is
// nearer to them than its normal one. Black stays black.
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBrightBackground = 100;
constexpr uint8_t kNoteColour = 7;  // white

bool is_blank(const Cell& cell) {
  return cell.size == 1 && cell.glyph[0] == ' ' && !cell.underline;
}

bool is_ascii(const Cell& cell) {
  return cell.size == 1 && static_cast<unsigned char>(cell.glyph[0]) < 0x80;
}

// Drawn one column wide by every terminal: the cursor's column after it is
// certain.
bool one_column(const Cell& cell) {
  return is_ascii(cell) || glyph_width(first_code_point(cell.text())) == GlyphWidth::One;
}

// Drawn two columns wide by every terminal.
bool two_columns(const Cell& cell) {
  return glyph_width(first_code_point(cell.text())) == GlyphWidth::Two;
}

int digits(int n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

void append_number(std::string& out, int n) {
  char text[12];
  int at = sizeof text;
  do {
    text[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out.append(text + at, sizeof text - static_cast<size_t>(at));
}

// A parameter of 1 is the default, and left out.
int parameter_size(int n) { return n == 1 ? 0 : digits(n); }

void append_parameter(std::string& out, int n) {
  if (n != 1) append_number(out, n);
}

// The first column from `column` on where two rows of cells differ
// (kColumns: nowhere). A cell is its bytes, all of them compared by ==:
// the rows are compared eight bytes at a time.
static_assert(std::has_unique_object_representations_v<Cell>);
int next_difference(const Cell* a, const Cell* b, int column) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  constexpr size_t kEnd = kColumns * sizeof(Cell);
  size_t at = static_cast<size_t>(column) * sizeof(Cell);
  for (; at + sizeof(uint64_t) <= kEnd; at += sizeof(uint64_t)) {
    uint64_t u;
    uint64_t v;
    std::memcpy(&u, x + at, sizeof u);
    std::memcpy(&v, y + at, sizeof v);
    if (u != v) {
      at += static_cast<size_t>(std::countr_zero(u ^ v)) / 8;
      return static_cast<int>(at / sizeof(Cell));
    }
  }
  for (; at < kEnd; ++at) {
    if (x[at] != y[at]) break;
  }
  return static_cast<int>(at / sizeof(Cell));
}

// How many cells of two rows differ.
int differing(const Cell* a, const Cell* b) {
  int count = 0;
  for (int column = next_difference(a, b, 0); column < kColumns;
       column = next_difference(a, b, column + 1)) {
    ++count;
  }
  return count;
}

// The ways of moving the cursor, in the order a tie is decided.
enum class Move : uint8_t { None, Return, Relative, Column, Position };

struct MoveChoice {
  Move move = Move::None;
  int size = 0;
};

}  // namespace

int ansi_colour(uint8_t colour) {
  const int blue = colour & 1;
  const int red = (colour >> 1) & 1;
  const int green = (colour >> 2) & 1;
  return red | (green << 1) | (blue << 2);
}

void Renderer::set_origin(int row, int column) {
  if (row == origin_row_ && column == origin_column_) return;
  origin_row_ = row;
  origin_column_ = column;
  invalidate();
}

void Renderer::set_one_row_short(bool short_of_one) {
  if (short_of_one == one_row_short_) return;
  one_row_short_ = short_of_one;
  left_out_ = short_of_one ? kRows - 1 : -1;
  invalidate();
}

void Renderer::set_notes(std::vector<std::string> lines, NoteArea area) {
  if (lines == notes_ && area == area_) return;
  notes_ = std::move(lines);
  area_ = area;
  notes_changed_ = true;
}

void Renderer::plan_notes(const Screen& screen) {
  std::array<int, kRows> over{};
  if (area_.lines <= 0 && !notes_.empty()) {
    // Over the picture: the lowest rows blank one after another that hold
    // them all, or else the lowest blank rows; the notes in their order.
    const auto wanted = static_cast<int>(notes_.size());
    std::array<int, kRows> rows{};
    int found = 0;
    for (int row = kRows - 1, run = 0; row >= 0; --row) {
      run = row != left_out_ && blank_row(row, screen) ? run + 1 : 0;
      if (run == wanted) {
        for (int i = 0; i < wanted; ++i) rows[static_cast<size_t>(i)] = row + wanted - 1 - i;
        found = wanted;
        break;
      }
    }
    for (int row = kRows - 1; found == 0 && row >= 0; --row) {
      if (row != left_out_ && blank_row(row, screen)) rows[static_cast<size_t>(found++)] = row;
      if (found == wanted) break;
    }
    for (int i = 0; i < found; ++i) {
      over[static_cast<size_t>(rows[static_cast<size_t>(found - 1 - i)])] = i + 1;
    }
  }
  for (size_t r = 0; r < over.size(); ++r) {
    // A note's cells are not the picture's: the row is drawn whole when
    // the picture comes back to it, or another note goes there.
    if (note_over_[r] != 0 && (over[r] != note_over_[r] || notes_changed_)) forced_[r] = true;
    note_moved_[r] = over[r] != note_over_[r];
    note_over_[r] = over[r];
  }
}

void Renderer::draw_notes(bool full, std::string& out) {
  // At a terminal row and column (1-based).
  auto write_line = [&](int terminal_row, int terminal_column, std::string_view text) {
    out += kCsi;
    append_number(out, terminal_row);
    out += ';';
    append_number(out, terminal_column);
    out += kCursorPosition;
    // White on black, as the picture's own text, whatever the terminal's
    // own colours are.
    out += kCsi;
    append_number(out, kSgrReset);
    out += ';';
    append_number(out, kSgrBrightForeground + ansi_colour(kNoteColour));
    out += ';';
    append_number(out, kSgrBackground);
    out += kSgr;
    out += text;
    pen_ = Pen{};
  };
  if (full || notes_changed_) {
    // Taken back first (up to the row's end: nothing of the picture lies
    // right of or below them); a full render has cleared them already.
    for (int i = 0; !full && i < drawn_area_.lines; ++i) {
      write_line(drawn_area_.row + 1 + i, drawn_area_.column + 1, "");
      out += kEraseToEnd;
    }
    drawn_area_ = area_;
    drawn_area_.lines = std::min(static_cast<int>(notes_.size()), std::max(area_.lines, 0));
    for (int i = 0; i < drawn_area_.lines; ++i) {
      write_line(drawn_area_.row + 1 + i, drawn_area_.column + 1, notes_[static_cast<size_t>(i)]);
    }
  }
  for (int row = 0; row < kRows; ++row) {
    const auto r = static_cast<size_t>(row);
    if (note_over_[r] == 0 || !(full || repainted_[r] || notes_changed_ || note_moved_[r])) {
      continue;
    }
    write_line(terminal_row(row), origin_column_ + 1,
               notes_[static_cast<size_t>(note_over_[r] - 1)]);
    Cell unknown;
    unknown.size = 0;
    std::fill_n(&shown_[r * kColumns], kColumns, unknown);
  }
  notes_changed_ = false;
}

bool Renderer::blank_row(int row, const Screen& screen) const {
  if (screen.cursor.shown && screen.cursor.row == row) return false;
  const Cell* cells = &next_.cells()[static_cast<size_t>(row * kColumns)];
  for (int column = 0; column < kColumns; ++column) {
    const Cell& cell = cells[column];
    if (!is_blank(cell) || cell.bg != 0) return false;
  }
  return true;
}

bool Renderer::choose_left_out(const Screen& screen) {
  if (!one_row_short_ || blank_row(left_out_, screen)) return false;
  for (int row = kRows - 1; row >= 0; --row) {
    if (blank_row(row, screen)) {
      left_out_ = row;
      return true;
    }
  }
  return false;
}

void Renderer::invalidate() {
  full_ = true;
  cursor_visible_ = -1;
}

namespace {

// The shortest way from `pen_row`, `pen_column` (-1: not known) to the
// terminal's `row`, `column` (1-based, as the sequences count).
MoveChoice choose_move(int pen_row, int pen_column, int row, int column) {
  if (pen_row == row && pen_column == column) return {};
  const int position = kCsiSize + digits(row) + (column == 1 ? 0 : 1 + digits(column)) + 1;
  MoveChoice best{Move::Position, position};
  if (pen_row != row || pen_row < 0) return best;
  auto consider = [&](Move move, int size) {
    if (size < best.size) best = {move, size};
  };
  if (pen_column >= 0) {
    consider(Move::Relative, kCsiSize + parameter_size(std::abs(column - pen_column)) + 1);
  }
  consider(Move::Column, kCsiSize + parameter_size(column) + 1);
  // A carriage return goes to the terminal's first column.
  if (column == 1) consider(Move::Return, 1);
  return best;
}

}  // namespace

int Renderer::move_cost(const Pen& pen, int row, int column) const {
  if (pen.row == row && pen.column == column) return 0;
  const int pen_row = pen.row < 0 ? -1 : terminal_row(pen.row);
  const int pen_column = pen.column < 0 ? -1 : origin_column_ + pen.column + 1;
  return choose_move(pen_row, pen_column, terminal_row(row), origin_column_ + column + 1).size;
}

void Renderer::move_to(Pen& pen, int row, int column, std::string& out) const {
  if (row == pen.row && column == pen.column) return;
  const int to_row = terminal_row(row);
  const int to_column = origin_column_ + column + 1;
  const int pen_row = pen.row < 0 ? -1 : terminal_row(pen.row);
  const int pen_column = pen.column < 0 ? -1 : origin_column_ + pen.column + 1;
  switch (choose_move(pen_row, pen_column, to_row, to_column).move) {
    case Move::None:
      break;
    case Move::Return:
      out += kCarriageReturn;
      break;
    case Move::Relative:
      out += kCsi;
      append_parameter(out, std::abs(to_column - pen_column));
      out += to_column > pen_column ? kCursorForward : kCursorBack;
      break;
    case Move::Column:
      out += kCsi;
      append_parameter(out, to_column);
      out += kCursorColumn;
      break;
    case Move::Position:
      out += kCsi;
      append_number(out, to_row);
      if (to_column != 1) {
        out += ';';
        append_number(out, to_column);
      }
      out += kCursorPosition;
      break;
  }
  pen.row = row;
  pen.column = column;
}

void Renderer::set_style(Pen& pen, const Cell& cell, std::string& out) {
  const int fg = cell.fg == 0 ? kSgrForeground : kSgrBrightForeground + ansi_colour(cell.fg);
  const int bg = cell.bg == 0 ? kSgrBackground : kSgrBrightBackground + ansi_colour(cell.bg);
  const size_t start = out.size();
  auto add = [&](int n) {
    out += out.size() == start ? kCsi : ";";
    append_number(out, n);
  };
  if (!pen.style_known) {
    add(kSgrReset);
    add(fg);
    add(bg);
    if (cell.underline) add(kSgrUnderline);
    pen.style_known = true;
    pen.fg = cell.fg;
    pen.bg = cell.bg;
    pen.underline = cell.underline;
  } else {
    // A blank shows no foreground: keep whatever is set.
    if (cell.fg != pen.fg && !is_blank(cell)) {
      add(fg);
      pen.fg = cell.fg;
    }
    if (cell.bg != pen.bg) {
      add(bg);
      pen.bg = cell.bg;
    }
    if (cell.underline != pen.underline) {
      add(cell.underline ? kSgrUnderline : kSgrNoUnderline);
      pen.underline = cell.underline;
    }
  }
  if (out.size() != start) out += kSgr;
}

void Renderer::draw(int row, int column, Pen& pen, std::string& out) const {
  const Cell& cell = next_.cells()[static_cast<size_t>(row * kColumns + column)];
  move_to(pen, row, column, out);
  set_style(pen, cell, out);
  out += cell.text();
  int width = 1;
  bool certain = one_column(cell);
  if (cell.kind == Cell::Kind::Wide) {
    width = 2;
    certain = two_columns(cell);
  }
  // At the last column the cursor stays where it is, or goes on into a
  // wider terminal's next one: not known.
  pen.column = certain && column + width < kColumns ? column + width : -1;
}

bool Renderer::reprint_over(int row, int column, Pen& pen, std::string& out) const {
  if (pen.row != row || pen.column < 0 || pen.column >= column || !pen.style_known) return false;
  const Cell* next = &next_.cells()[static_cast<size_t>(row * kColumns)];
  const int limit = move_cost(pen, row, column);
  int size = 0;
  for (int c = pen.column; c < column; ++c) {
    const Cell& cell = next[static_cast<size_t>(c)];
    if (cell.kind != Cell::Kind::Single || !one_column(cell)) return false;
    // Printed again without a change of colours.
    if (cell.bg != pen.bg || cell.underline != pen.underline ||
        (cell.fg != pen.fg && !is_blank(cell))) {
      return false;
    }
    size += cell.size;
    if (size >= limit) return false;
  }
  for (int c = pen.column; c < column; ++c) out += next[static_cast<size_t>(c)].text();
  pen.column = column;
  return true;
}

void Renderer::paint(int row, const Cell* shown, Pen& pen, bool all, std::string& out,
                     size_t limit) const {
  const Cell* next = &next_.cells()[static_cast<size_t>(row * kColumns)];
  auto after = [&](int column) { return all ? column : next_difference(next, shown, column); };
  // Left of the column at hand the terminal shows the composed cells: those
  // that differed are drawn.
  for (int column = after(0); column < kColumns && out.size() < limit;) {
    if (next[static_cast<size_t>(column)].kind == Cell::Kind::WideRight) {
      // Drawn with its left half.
      if (column == 0 || next[static_cast<size_t>(column - 1)].kind != Cell::Kind::Wide) {
        column = after(column + 1);
        continue;
      }
      --column;
    }
    if (!all) reprint_over(row, column, pen, out);
    draw(row, column, pen, out);
    column = after(column + (next[static_cast<size_t>(column)].kind == Cell::Kind::Wide ? 2 : 1));
  }
}

int Renderer::shift_of(const pc98::FrameScrolls& scrolls, int row) {
  int cells = 0;
  for (int i = 0; i < scrolls.count; ++i) {
    const pc98::GraphicsScroll& scroll = scrolls.scroll[i];
    if (scroll.bytes <= 0 || scroll.bytes >= kColumns) continue;
    if (row * kCellDotsHigh < scroll.first_line || (row + 1) * kCellDotsHigh > scroll.end_line) {
      continue;
    }
    cells += scroll.bytes;
  }
  return cells < kColumns ? cells : 0;
}

bool Renderer::render(const Screen& screen, std::string& out) {
  const size_t start = out.size();
  const Rows composed = next_.update(screen);
  // The rows below the one left out move on the terminal.
  if (choose_left_out(screen)) invalidate();
  const bool full = full_;
  if (full) {
    // The cursor would be seen running over the cells as they are drawn.
    if (cursor_visible_ != 0) {
      out += seq::kHideCursor;
      cursor_visible_ = 0;
    }
    out += seq::kClearScreen;
    pen_ = Pen{};
    full_ = false;
  }
  // The graphics' whole-byte scroll (one byte is one cell across) may move
  // the rows wholly inside it on the terminal too.
  const bool scrolled = !full && screen.scrolls.count > 0 && !screen.scrolls.overflowed();
  const bool notes = !notes_.empty() || notes_changed_ || drawn_area_.lines > 0;
  if (notes) {
    plan_notes(screen);
    repainted_.fill(false);
  }
  const size_t body = out.size();
  for (int row = 0; row < kRows; ++row) {
    // Elsewhere the terminal already shows the rows composed as before.
    if (!full && !composed[static_cast<size_t>(row)] && !forced_[static_cast<size_t>(row)]) {
      continue;
    }
    const bool forced = forced_[static_cast<size_t>(row)];
    forced_[static_cast<size_t>(row)] = false;
    repainted_[static_cast<size_t>(row)] = true;
    Cell* shown = &shown_[static_cast<size_t>(row * kColumns)];
    const Cell* next = &next_.cells()[static_cast<size_t>(row * kColumns)];
    if (row == left_out_) {
      // Blank when it was chosen; otherwise there is no row to show it on.
      std::copy(next, next + kColumns, shown);
      continue;
    }
    const int shift = scrolled ? shift_of(screen.scrolls, row) : 0;
    if (shift == 0 || forced) {
      paint(row, shown, pen_, full || forced, out);
    } else if (next_difference(next, shown, 0) < kColumns) {
      // Known to differ from every cell drawn.
      Cell unknown;
      unknown.size = 0;
      std::copy(shown + shift, shown + kColumns, moved_row_.begin());
      std::fill(moved_row_.begin() + kColumns - shift, moved_row_.end(), unknown);
      // A wide character's right half without its left one.
      if (moved_row_[0].kind == Cell::Kind::WideRight) moved_row_[0] = unknown;
      Pen moved_pen = pen_;
      moved_bytes_.clear();
      move_to(moved_pen, row, 0, moved_bytes_);
      moved_bytes_ += kCsi;
      append_parameter(moved_bytes_, shift);
      moved_bytes_ += kDeleteCells;
      Pen still_pen = pen_;
      still_bytes_.clear();
      // The way with fewer cells to draw is worked out first; the other is
      // given up as soon as it cannot be shorter (a tie keeps the row where
      // it stands).
      if (differing(next, moved_row_.data()) < differing(next, shown)) {
        paint(row, moved_row_.data(), moved_pen, false, moved_bytes_);
        paint(row, shown, still_pen, false, still_bytes_, moved_bytes_.size() + 1);
      } else {
        paint(row, shown, still_pen, false, still_bytes_);
        paint(row, moved_row_.data(), moved_pen, false, moved_bytes_, still_bytes_.size());
      }
      const bool move = moved_bytes_.size() < still_bytes_.size();
      out += move ? moved_bytes_ : still_bytes_;
      pen_ = move ? moved_pen : still_pen;
    }
    std::copy(next, next + kColumns, shown);
  }
  if (notes) draw_notes(full, out);
  const bool drew = full || out.size() > body;
  if (drew && cursor_visible_ != 0) {
    out.insert(body, seq::kHideCursor);
    cursor_visible_ = 0;
  }

  const bool want_cursor = screen.cursor.shown && screen.cursor.row >= 0 &&
                           screen.cursor.row < kRows && screen.cursor.row != left_out_ &&
                           screen.cursor.column >= 0 && screen.cursor.column < kColumns;
  if (want_cursor) {
    if (drew || screen.cursor.row != cursor_row_ || screen.cursor.column != cursor_column_ ||
        cursor_visible_ != 1) {
      move_to(pen_, screen.cursor.row, screen.cursor.column, out);
      cursor_row_ = screen.cursor.row;
      cursor_column_ = screen.cursor.column;
    }
    if (cursor_visible_ != 1) {
      out += seq::kShowCursor;
      cursor_visible_ = 1;
    }
  } else if (cursor_visible_ != 0) {
    out += seq::kHideCursor;
    cursor_visible_ = 0;
  }
  return out.size() > start;
}

}  // namespace host::term
