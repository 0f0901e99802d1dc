// A small terminal for the terminal host's tests: it takes what the host
// writes and keeps the grid a real terminal would show, so that tests can
// look at characters and colours by cell. It knows the sequences the host
// sends and checks the host's promise that a character is never printed
// where the column is not known for sure: after a character terminals may
// draw one column wide or two, the cursor is placed again by an absolute
// column before the next one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/glyph_width.hpp"

namespace host::term::testing {

class Vt {
 public:
  struct Cell {
    std::string glyph = " ";
    int fg = -1;  // colour number 0..7 of the machine's order, -1 default
    int bg = -1;
    bool underline = false;
    bool wide_left = false;
    bool wide_right = false;
  };

  Vt(int rows, int columns, bool ambiguous_wide = false)
      : rows_(rows), columns_(columns), ambiguous_wide_(ambiguous_wide) {
    clear();
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Feeds output; returns the queries found in it (as their sequences) so
  // that a test can answer them.
  std::vector<std::string> feed(std::string_view bytes) {
    std::vector<std::string> queries;
    pending_.append(bytes);
    size_t i = 0;
    while (i < pending_.size()) {
      const auto b = static_cast<unsigned char>(pending_[i]);
      if (b == 0x1B) {
        if (i + 1 >= pending_.size()) break;
        if (pending_[i + 1] != '[') {
          i += 2;  // ESC x: nothing the host sends
          continue;
        }
        size_t j = i + 2;
        while (j < pending_.size() && static_cast<unsigned char>(pending_[j]) >= 0x20 &&
               static_cast<unsigned char>(pending_[j]) < 0x40) {
          ++j;
        }
        if (j >= pending_.size()) break;
        std::string params = pending_.substr(i + 2, j - i - 2);
        char final = pending_[j];
        csi(params, final, queries);
        i = j + 1;
        continue;
      }
      if (b == 0x18) {  // CAN
        ++i;
        continue;
      }
      if (b < 0x20) {
        if (b == '\r') {
          column_ = 0;
          placed_ = true;
        }
        if (b == '\n' && row_ + 1 < rows_) ++row_;
        ++i;
        continue;
      }
      size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      if (i + length > pending_.size()) break;
      put(pending_.substr(i, length));
      i += length;
    }
    pending_.erase(0, i);
    return queries;
  }

  const Cell& at(int row, int column) const {
    return grid_[static_cast<size_t>(row * columns_ + column)];
  }
  // A row as text: wide characters once, trailing spaces removed.
  std::string row_text(int row) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) {
      const Cell& cell = at(row, c);
      if (cell.wide_right) continue;
      out += cell.glyph;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  // Where a glyph is, or {-1, -1}.
  std::pair<int, int> find(std::string_view glyph) const {
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        if (at(r, c).glyph == glyph) return {r, c};
      }
    }
    return {-1, -1};
  }

  bool alternate_screen() const { return alternate_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int kitty_depth() const { return kitty_depth_; }
  bool focus_reports() const { return focus_reports_; }
  // Characters printed where the column was not known for sure.
  int unplaced_prints() const { return unplaced_; }

 private:
  static int colour_of_ansi(int ansi) {
    // ANSI order (bit 0 red, 1 green, 2 blue) to the machine's (0 blue, 1 red, 2 green).
    return ((ansi & 1) << 1) | (((ansi >> 1) & 1) << 2) | ((ansi >> 2) & 1);
  }

  void clear() {
    grid_.assign(static_cast<size_t>(rows_ * columns_), Cell{});
    for (Cell& c : grid_) c.fg = c.bg = -1;
  }

  std::vector<int> numbers(const std::string& params) const {
    std::vector<int> out;
    int v = -1;
    for (char c : params) {
      if (c >= '0' && c <= '9') {
        v = (v < 0 ? 0 : v * 10) + (c - '0');
      } else if (c == ';') {
        out.push_back(v);
        v = -1;
      }
    }
    out.push_back(v);
    return out;
  }

  void csi(const std::string& params, char final, std::vector<std::string>& queries) {
    const std::string sequence = "\x1B[" + params + final;
    if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<')) {
      if (sequence == "\x1B[?1049h") {
        alternate_ = true;
        clear();
      } else if (sequence == "\x1B[?1049l") {
        alternate_ = false;
      } else if (sequence == "\x1B[?25h") {
        cursor_visible_ = true;
      } else if (sequence == "\x1B[?25l") {
        cursor_visible_ = false;
      } else if (sequence == "\x1B[?1004h") {
        focus_reports_ = true;
      } else if (sequence == "\x1B[?1004l") {
        focus_reports_ = false;
      } else if (final == 'u' && params[0] == '>') {
        ++kitty_depth_;
      } else if (final == 'u' && params[0] == '<') {
        --kitty_depth_;
      } else if (sequence == "\x1B[?u") {
        queries.push_back(sequence);
      }
      return;
    }
    std::vector<int> n = numbers(params);
    auto arg = [&](size_t i, int fallback) { return i < n.size() && n[i] >= 0 ? n[i] : fallback; };
    switch (final) {
      case 'H':
        row_ = arg(0, 1) - 1;
        column_ = arg(1, 1) - 1;
        placed_ = true;
        break;
      case 'G':
        column_ = arg(0, 1) - 1;
        placed_ = true;
        break;
      case 'C':
        // Moved from where it was: known only if that was.
        column_ = std::min(column_ + std::max(1, arg(0, 1)), columns_ - 1);
        break;
      case 'D':
        column_ = std::max(column_ - std::max(1, arg(0, 1)), 0);
        break;
      case 'J':
        if (arg(0, 0) == 2) clear();
        break;
      case 'K':
        // Erases from the cursor to the end of its row (the only form sent).
        if (arg(0, 0) == 0 && row_ >= 0 && row_ < rows_) {
          for (int c = std::max(column_, 0); c < columns_; ++c) {
            Cell blank;
            blank.fg = blank.bg = -1;
            grid_[static_cast<size_t>(row_ * columns_ + c)] = blank;
          }
        }
        break;
      case 'P':
        // Deletes cells at the cursor; the rest of the row moves left and
        // blanks in the current background come in at its end.
        if (row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_) {
          const int count = std::max(1, arg(0, 1));
          for (int c = column_; c < columns_; ++c) {
            Cell blank;
            blank.bg = bg_;
            cell(row_, c) = c + count < columns_ ? cell(row_, c + count) : blank;
          }
        }
        break;
      case 'm':
        for (size_t i = 0; i < n.size(); ++i) {
          int p = n[i] < 0 ? 0 : n[i];
          if (p == 0) {
            fg_ = bg_ = -1;
            underline_ = false;
          } else if (p == 4) {
            underline_ = true;
          } else if (p == 24) {
            underline_ = false;
          } else if (p >= 30 && p <= 37) {
            fg_ = colour_of_ansi(p - 30);
          } else if (p >= 90 && p <= 97) {
            fg_ = colour_of_ansi(p - 90);
          } else if (p >= 40 && p <= 47) {
            bg_ = colour_of_ansi(p - 40);
          } else if (p >= 100 && p <= 107) {
            bg_ = colour_of_ansi(p - 100);
          }
        }
        break;
      case 'n':
      case 'c':
        queries.push_back(sequence);
        break;
      default:
        break;
    }
  }

  Cell& cell(int row, int column) { return grid_[static_cast<size_t>(row * columns_ + column)]; }

  // Writing over half of a wide character blanks its other half, as
  // terminals do.
  void break_wide(int row, int column) {
    Cell& c = cell(row, column);
    if (c.wide_left && column + 1 < columns_)
      cell(row, column + 1) = blank_like(cell(row, column + 1));
    if (c.wide_right && column > 0) cell(row, column - 1) = blank_like(cell(row, column - 1));
  }
  static Cell blank_like(const Cell& c) {
    Cell b;
    b.fg = c.fg;
    b.bg = c.bg;
    return b;
  }

  void put(const std::string& glyph) {
    if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) return;
    if (!placed_) ++unplaced_;
    const char32_t cp = first_code_point(glyph);
    const GlyphWidth w = glyph_width(cp);
    const int width =
        w == GlyphWidth::Two || (w == GlyphWidth::Ambiguous && ambiguous_wide_) ? 2 : 1;
    break_wide(row_, column_);
    if (width == 2 && column_ + 1 < columns_) break_wide(row_, column_ + 1);
    Cell c;
    c.glyph = glyph;
    c.fg = fg_;
    c.bg = bg_;
    c.underline = underline_;
    c.wide_left = width == 2;
    cell(row_, column_) = c;
    if (width == 2 && column_ + 1 < columns_) {
      Cell right = c;
      right.glyph = "";
      right.wide_left = false;
      right.wide_right = true;
      cell(row_, column_ + 1) = right;
    }
    // Without autowrap the cursor stops at the last column.
    column_ = std::min(column_ + width, columns_ - 1);
    // Only where every terminal agrees on the width is the column certain.
    placed_ = w == GlyphWidth::One || (w == GlyphWidth::Two && width == 2);
  }

  int rows_;
  int columns_;
  bool ambiguous_wide_;
  std::vector<Cell> grid_;
  std::string pending_;
  int row_ = 0;
  int column_ = 0;
  bool placed_ = true;
  int unplaced_ = 0;
  int fg_ = -1;
  int bg_ = -1;
  bool underline_ = false;
  bool alternate_ = false;
  bool cursor_visible_ = true;
  bool focus_reports_ = false;
  int kitty_depth_ = 0;
};

}  // namespace host::term::testing
