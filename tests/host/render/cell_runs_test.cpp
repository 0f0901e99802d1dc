#include <gtest/gtest.h>

#include <initializer_list>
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

TEST(CellRuns, EveryColumnMarkedIsOneRunOverTheRow) {
  std::vector<CellRun> runs;
  add_runs(24, Columns::all(), runs);
  EXPECT_EQ(runs, (std::vector<CellRun>{{24, 0, 80}}));
  EXPECT_EQ(Columns::all().count(), 80);
  EXPECT_EQ(marked({1, 70}).count(), 2);
}

}  // namespace
}  // namespace host
