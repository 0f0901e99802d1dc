// The cells of one text row that a kept picture draws again, line by line:
// the pieces it draws and scales, and the runs of them it shows as one.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/units.hpp"

namespace host {

// A set of the columns of a text row, bit c for column c.
class Columns {
 public:
  static Columns all() {
    Columns c;
    c.from(0);
    return c;
  }
  void set(int column) { word(column) |= bit(column); }
  bool test(int column) const { return (words_[index(column)] & bit(column)) != 0; }
  bool any() const { return (words_[0] | words_[1]) != 0; }
  // Columns [first, end).
  static Columns range(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, pc98::kTextColumns);
    Columns c;
    if (first >= end) return c;
    c.words_[0] = span(first, end, 0);
    c.words_[1] = span(first, end, 64);
    return c;
  }
  // Whether any of `columns` is in the set.
  bool any_of(const Columns& columns) const {
    return ((words_[0] & columns.words_[0]) | (words_[1] & columns.words_[1])) != 0;
  }
  int count() const { return std::popcount(words_[0]) + std::popcount(words_[1]); }
  // Adds the columns from `first` to the end of the row.
  void from(int first) {
    for (int c = std::max(first, 0); c < pc98::kTextColumns; ++c) set(c);
  }
  // Adds 16 columns from `first` (a multiple of 16), bit i of `bits` for
  // column first + i.
  void add16(int first, uint32_t bits) {
    words_[index(first)] |= static_cast<uint64_t>(bits & 0xFFFFu) << (first % 64);
  }
  Columns& operator|=(const Columns& other) {
    words_[0] |= other.words_[0];
    words_[1] |= other.words_[1];
    return *this;
  }

 private:
  static size_t index(int column) { return static_cast<size_t>(column) / 64; }
  // The bits of columns [first, end) in the word of columns [base, base + 64).
  static uint64_t span(int first, int end, int base) {
    const int from = std::clamp(first - base, 0, 64), to = std::clamp(end - base, 0, 64);
    if (from >= to) return 0;
    const uint64_t upto = to == 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
    return upto & ~((uint64_t{1} << from) - 1);
  }
  static uint64_t bit(int column) { return uint64_t{1} << (column % 64); }
  uint64_t& word(int column) { return words_[index(column)]; }
  uint64_t words_[2] = {};
};

// The lines of a text row's cells.
constexpr int kRowLines = pc98::kGraphicsHeight / pc98::kTextRows;

// The columns of a text row marked in each of its lines.
struct LineColumns {
  Columns line[kRowLines];
  Columns any() const {
    Columns all;
    for (const Columns& l : line) all |= l;
    return all;
  }
  // Marks `column` in lines [top, bottom).
  void set(int column, int top = 0, int bottom = kRowLines) {
    for (int l = std::max(top, 0); l < std::min(bottom, kRowLines); ++l) line[l].set(column);
  }
  LineColumns& operator|=(const LineColumns& other) {
    for (int l = 0; l < kRowLines; ++l) line[l] |= other.line[l];
    return *this;
  }
};

// Lines [top, bottom) of cells [first, end) of text row `row`.
struct CellRun {
  int row, first, end;
  int top = 0, bottom = kRowLines;
  bool operator==(const CellRun&) const = default;
};

// Marked lines of a piece this close together are drawn as one: a few
// lines more cost less than another pass down them.
constexpr int kLineGap = 2;

// Adds the pieces of `row` that cover its marked cells to `pieces`: each
// run of neighbouring marked columns over the lines in which one of them
// is marked, split where more than kLineGap lines between are not; left
// to right, top to bottom. Only these change where they are scaled.
inline void add_pieces(int row, const LineColumns& marked, std::vector<CellRun>& pieces) {
  auto add = [&](int first, int end) {
    const Columns piece = Columns::range(first, end);
    int top = -1, bottom = -1;
    for (int l = 0; l < kRowLines; ++l) {
      if (!marked.line[l].any_of(piece)) continue;
      if (top >= 0 && l - bottom <= kLineGap) {
        bottom = l + 1;
        continue;
      }
      if (top >= 0) pieces.push_back(CellRun{row, first, end, top, bottom});
      top = l;
      bottom = l + 1;
    }
    if (top >= 0) pieces.push_back(CellRun{row, first, end, top, bottom});
  };
  const Columns any = marked.any();
  int first = -1;
  for (int c = 0; c <= pc98::kTextColumns; ++c) {
    const bool set = c < pc98::kTextColumns && any.test(c);
    if (set && first < 0) first = c;
    if (!set && first >= 0) {
      add(first, c);
      first = -1;
    }
  }
}

// Pieces of a row over the same lines this close together are shown as
// one area: the cells between, unchanged, cost less to show again than
// another area does to start.
constexpr int kRunGap = 2;

// The areas to show `pieces` in (each of them added to `runs`): pieces
// of the same row and lines at most kRunGap columns apart as one. The
// pieces are in order of row, lines and column.
inline void add_runs(const std::vector<CellRun>& pieces, std::vector<CellRun>& runs) {
  for (size_t i = 0; i < pieces.size();) {
    CellRun run = pieces[i];
    for (++i; i < pieces.size(); ++i) {
      const CellRun& next = pieces[i];
      if (next.row != run.row || next.top != run.top || next.bottom != run.bottom ||
          next.first - run.end > kRunGap) {
        break;
      }
      run.end = next.end;
    }
    runs.push_back(run);
  }
}

// The runs that cover the marked columns of `row` in all its lines, added
// to `runs`, left to right, columns at most kRunGap apart in one run.
inline void add_runs(int row, const Columns& marked, std::vector<CellRun>& runs) {
  LineColumns all;
  for (Columns& l : all.line) l = marked;
  std::vector<CellRun> pieces;
  add_pieces(row, all, pieces);
  add_runs(pieces, runs);
}

}  // namespace host
