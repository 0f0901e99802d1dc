/*
 * Checks how marked columns of a row become the runs of cells to draw. Columns marks whole cells
 * and goes straight to add_runs; LineColumns also marks lines within the cells and goes through
 * add_pieces, whose pieces, once sorted, add_runs joins further. Expected values read row, first
 * column, column after the last, then top line and line after the last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "host/render/columns.hpp"

namespace host {
namespace {

Columns marked(std::initializer_list<int> columns) {
  Columns c;
  for (int column : columns) c.set(column);
  return c;
}

TEST(CellRuns, MarkedColumnsCloseTogetherAreDrawnAsOneRun) {
  struct Case {
    const char* what;
    std::vector<int> columns;
    std::vector<CellRun> runs;
  };
  // Two unmarked cells between marks are drawn along, three are not. In the chain 10, 13, 16, 20
  // the first two gaps are two cells wide, giving 10 to 17, and the gap of 17, 18 and 19 starts a
  // new run at 20.
  const std::vector<Case> cases = {
      {"nothing marked", {}, {}},
      {"one cell", {5}, {{7, 5, 6}}},
      {"neighbours", {5, 6, 7}, {{7, 5, 8}}},
      {"a gap of two cells is bridged", {5, 8}, {{7, 5, 9}}},
      {"a gap of three is not", {5, 9}, {{7, 5, 6}, {7, 9, 10}}},
      {"the row's ends", {0, 79}, {{7, 0, 1}, {7, 79, 80}}},
      {"across the word boundary", {62, 63, 64, 65}, {{7, 62, 66}}},
      {"a chain of bridges", {10, 13, 16, 20}, {{7, 10, 17}, {7, 20, 21}}},
  };
  for (const Case& c : cases) {
    Columns columns;
    for (int column : c.columns) columns.set(column);
    std::vector<CellRun> runs{{3, 0, 1}};  // runs already there stay
    add_runs(7, columns, runs);
    ASSERT_FALSE(runs.empty()) << c.what;
    EXPECT_EQ(runs.front(), (CellRun{3, 0, 1})) << c.what;
    EXPECT_EQ(std::vector<CellRun>(runs.begin() + 1, runs.end()), c.runs) << c.what;
  }
}

TEST(CellRuns, PiecesCoverOnlyTheLinesMarkedAndRunsJoinThoseOverTheSameLines) {
  struct Mark {
    int column, top, bottom;
  };
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    std::vector<CellRun> pieces, runs;
  };
  const std::vector<Case> cases = {
      {"nothing marked", {}, {}, {}},
      {"one line of one cell", {{5, 3, 4}}, {{7, 5, 6, 3, 4}}, {{7, 5, 6, 3, 4}}},
      {"lines two apart are one piece",
       {{5, 3, 4}, {5, 6, 7}},
       {{7, 5, 6, 3, 7}},
       {{7, 5, 6, 3, 7}}},
      {"lines three apart are two",
       {{5, 3, 4}, {5, 7, 8}},
       {{7, 5, 6, 3, 4}, {7, 5, 6, 7, 8}},
       {{7, 5, 6, 3, 4}, {7, 5, 6, 7, 8}}},
      {"neighbouring cells are one piece over the lines of both",
       {{5, 0, 2}, {6, 14, 16}},
       {{7, 5, 7, 0, 2}, {7, 5, 7, 14, 16}},
       {{7, 5, 7, 0, 2}, {7, 5, 7, 14, 16}}},
      {"cells two apart over the same lines: two pieces, one run",
       {{5, 0, 16}, {8, 0, 16}},
       {{7, 5, 6}, {7, 8, 9}},
       {{7, 5, 9}}},
      {"cells two apart over other lines: two runs",
       {{5, 0, 4}, {8, 8, 16}},
       {{7, 5, 6, 0, 4}, {7, 8, 9, 8, 16}},
       {{7, 5, 6, 0, 4}, {7, 8, 9, 8, 16}}},
      {"cells three apart: two runs",
       {{5, 0, 16}, {9, 0, 16}},
       {{7, 5, 6}, {7, 9, 10}},
       {{7, 5, 6}, {7, 9, 10}}},
      {"the row's ends and the last line",
       {{0, 15, 16}, {79, 15, 16}},
       {{7, 0, 1, 15, 16}, {7, 79, 80, 15, 16}},
       {{7, 0, 1, 15, 16}, {7, 79, 80, 15, 16}}},
  };
  for (const Case& c : cases) {
    LineColumns marked;
    for (const Mark& m : c.marks) marked.set(m.column, m.top, m.bottom);
    std::vector<CellRun> pieces;
    add_pieces(7, marked, pieces);
    // In the order a kept picture puts them: row, lines, column.
    std::sort(pieces.begin(), pieces.end(), [](const CellRun& a, const CellRun& b) {
      // With lines ahead of column, pieces over the same lines of a row stand next to each other
      // from left to right, as {7, 5, 6} and {7, 8, 9} do before add_runs joins them.
      return std::tie(a.row, a.top, a.bottom, a.first) < std::tie(b.row, b.top, b.bottom, b.first);
    });
    EXPECT_EQ(pieces, c.pieces) << c.what;
    std::vector<CellRun> runs;
    add_runs(pieces, runs);
    EXPECT_EQ(runs, c.runs) << c.what;
  }
}

TEST(CellRuns, EveryColumnMarkedIsOneRunOverTheRow) {
  std::vector<CellRun> runs;
  // All 80 columns must come out as one run whose end, 80, is one past the last column.
  add_runs(24, Columns::all(), runs);
  EXPECT_EQ(runs, (std::vector<CellRun>{{24, 0, 80}}));
  EXPECT_EQ(Columns::all().count(), 80);
  EXPECT_EQ(marked({1, 70}).count(), 2);
}

}  // namespace
}  // namespace host
