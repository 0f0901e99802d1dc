#include "host/terminal/render.hpp"

#include <algorithm>

#include "host/terminal/tty.hpp"

namespace host::term {

namespace {

constexpr char kCsi[] = "\x1B[";
constexpr char kCursorPosition = 'H';  // CSI row ; column H
constexpr char kCursorColumn = 'G';    // CSI column G
constexpr char kDeleteCells = 'P';     // CSI count P: the rest of the row moves left
constexpr char kSgr = 'm';

constexpr int kSgrReset = 0;
constexpr int kSgrUnderline = 4;
constexpr int kSgrNoUnderline = 24;
constexpr int kSgrForeground = 30;
constexpr int kSgrBackground = 40;
// The machine's colours are full intensity; the terminal's bright set is
// nearer to them than its normal one. Black stays black.
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBrightBackground = 100;

bool is_blank(const Cell& cell) {
  return cell.size == 1 && cell.glyph[0] == ' ' && !cell.underline;
}

bool is_ascii(const Cell& cell) {
  return cell.size == 1 && static_cast<unsigned char>(cell.glyph[0]) < 0x80;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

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

void Renderer::invalidate() {
  full_ = true;
  cursor_visible_ = -1;
}

void Renderer::move_to(int row, int column, std::string& out) {
  if (row == at_row_ && column == at_column_) return;
  out += kCsi;
  if (row == at_row_) {
    append_number(out, origin_column_ + column + 1);
    out += kCursorColumn;
  } else {
    append_number(out, origin_row_ + row + 1);
    out += ';';
    append_number(out, origin_column_ + column + 1);
    out += kCursorPosition;
  }
  at_row_ = row;
  at_column_ = column;
}

void Renderer::set_style(const Cell& cell, std::string& out) {
  const int fg = cell.fg == 0 ? kSgrForeground : kSgrBrightForeground + ansi_colour(cell.fg);
  const int bg = cell.bg == 0 ? kSgrBackground : kSgrBrightBackground + ansi_colour(cell.bg);
  std::string params;
  auto add = [&](int n) {
    if (!params.empty()) params += ';';
    append_number(params, n);
  };
  if (!style_known_) {
    add(kSgrReset);
    add(fg);
    add(bg);
    if (cell.underline) add(kSgrUnderline);
    style_known_ = true;
    style_fg_ = cell.fg;
    style_bg_ = cell.bg;
    style_underline_ = cell.underline;
  } else {
    // A blank shows no foreground: keep whatever is set.
    if (cell.fg != style_fg_ && !is_blank(cell)) {
      add(fg);
      style_fg_ = cell.fg;
    }
    if (cell.bg != style_bg_) {
      add(bg);
      style_bg_ = cell.bg;
    }
    if (cell.underline != style_underline_) {
      add(cell.underline ? kSgrUnderline : kSgrNoUnderline);
      style_underline_ = cell.underline;
    }
  }
  if (params.empty()) return;
  out += kCsi;
  out += params;
  out += kSgr;
}

void Renderer::draw(int index, std::string& out) {
  const size_t i = static_cast<size_t>(index);
  const Cells& next = next_.cells();
  const Cell& cell = next[i];
  if (cell.kind == Cell::Kind::WideRight) return;  // drawn with its left half
  const int row = index / kColumns;
  const int column = index % kColumns;
  move_to(row, column, out);
  set_style(cell, out);
  out += cell.text();
  shown_[i] = cell;
  if (cell.kind == Cell::Kind::Wide) {
    shown_[i + 1] = next[i + 1];
    at_column_ = -1;
  } else {
    // Only ASCII is one column on every terminal; after anything else the
    // next cell is placed afresh.
    at_column_ = is_ascii(cell) ? column + 1 : -1;
  }
}

void Renderer::shift_rows(const pc98::GraphicsScroll& scroll) {
  const int cells = scroll.bytes;
  if (cells <= 0 || cells >= kColumns) return;
  // Known to differ from every cell drawn.
  Cell unknown;
  unknown.size = 0;
  for (int row = 0; row < kRows; ++row) {
    if (row * kCellDotsHigh < scroll.first_line || (row + 1) * kCellDotsHigh > scroll.end_line) {
      continue;
    }
    Cell* line = &shown_[static_cast<size_t>(row * kColumns)];
    std::move(line + cells, line + kColumns, line);
    std::fill(line + kColumns - cells, line + kColumns, unknown);
    // A wide character's right half without its left one.
    if (line[0].kind == Cell::Kind::WideRight) line[0] = unknown;
    shifts_.push_back(Shift{row, cells});
  }
}

bool Renderer::render(const Screen& screen, std::string& out) {
  const size_t start = out.size();
  const Rows composed = next_.update(screen);
  const bool changed = composed.any() || full_;
  // The graphics' whole-byte scroll (one byte is one cell across): the
  // rows wholly inside it move on the terminal too, and only what then
  // differs from the moved row is drawn.
  shifts_.clear();
  if (changed && !full_ && !screen.scrolls.overflowed()) {
    for (int i = 0; i < screen.scrolls.count; ++i) shift_rows(screen.scrolls.scroll[i]);
  }
  // Elsewhere the terminal already shows the rows composed as before.
  Rows differ = composed;
  for (const Shift& shift : shifts_) differ.set(static_cast<size_t>(shift.row));
  if (full_) differ.set();

  const Cells& next = next_.cells();
  const bool want_cursor = screen.cursor.shown && screen.cursor.row >= 0 &&
                           screen.cursor.row < kRows && screen.cursor.column >= 0 &&
                           screen.cursor.column < kColumns;
  bool any = full_ || !shifts_.empty();
  for (int row = 0; row < kRows && !any; ++row) {
    if (!composed[static_cast<size_t>(row)]) continue;
    const size_t first = static_cast<size_t>(row * kColumns);
    any =
        !std::equal(next.begin() + first, next.begin() + first + kColumns, shown_.begin() + first);
  }
  if (any) {
    // The cursor would be seen running over the cells as they are drawn.
    if (cursor_visible_ != 0) {
      out += seq::kHideCursor;
      cursor_visible_ = 0;
    }
    if (full_) {
      out += seq::kClearScreen;
      style_known_ = false;
      at_row_ = at_column_ = -1;
    }
    for (const Shift& shift : shifts_) {
      move_to(shift.row, 0, out);
      out += kCsi;
      append_number(out, shift.cells);
      out += kDeleteCells;
    }
    for (int row = 0; row < kRows; ++row) {
      if (!differ[static_cast<size_t>(row)]) continue;
      for (int i = row * kColumns; i < (row + 1) * kColumns; ++i) {
        const size_t at = static_cast<size_t>(i);
        bool differs = full_ || !(next[at] == shown_[at]);
        if (!differs && next[at].kind == Cell::Kind::Wide)
          differs = !(next[at + 1] == shown_[at + 1]);
        if (differs) draw(i, out);
      }
    }
    full_ = false;
  }

  if (want_cursor) {
    if (any || screen.cursor.row != cursor_row_ || screen.cursor.column != cursor_column_ ||
        cursor_visible_ != 1) {
      move_to(screen.cursor.row, screen.cursor.column, out);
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
