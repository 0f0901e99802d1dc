// The columns of one text row that a kept picture draws again, and the
// runs of cells it draws them in.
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
  static uint64_t bit(int column) { return uint64_t{1} << (column % 64); }
  uint64_t& word(int column) { return words_[index(column)]; }
  uint64_t words_[2] = {};
};

// Cells [first, end) of text row `row`, drawn again as one.
struct CellRun {
  int row, first, end;
  bool operator==(const CellRun&) const = default;
};

// Marked columns this close together are drawn as one run: drawing the
// few cells between costs less than starting another.
constexpr int kRunGap = 2;

// Adds the runs that cover the marked columns of `row` to `runs`, left to
// right, columns at most kRunGap apart in one run.
inline void add_runs(int row, const Columns& marked, std::vector<CellRun>& runs) {
  int first = -1, end = -1;
  for (int c = 0; c < pc98::kTextColumns; ++c) {
    if (!marked.test(c)) continue;
    if (first >= 0 && c - end <= kRunGap) {
      end = c + 1;
      continue;
    }
    if (first >= 0) runs.push_back(CellRun{row, first, end});
    first = c;
    end = c + 1;
  }
  if (first >= 0) runs.push_back(CellRun{row, first, end});
}

}  // namespace host
