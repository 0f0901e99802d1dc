#include "host/run/command_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace host {
namespace {

using Op = ScenarioCommand::Op;

ScenarioCommand make(Op op, uint64_t time, int line, KeyList keys = {}, std::string file = {},
                     bool at_exit = false) {
  ScenarioCommand c;
  c.op = op;
  c.time = time;
  c.line = line;
  c.keys = keys;
  c.file = std::move(file);
  c.at_exit = at_exit;
  return c;
}

void expect_same(const ScenarioCommand& got, const ScenarioCommand& want, size_t i) {
  EXPECT_EQ(got.op, want.op) << i;
  EXPECT_EQ(got.time, want.time) << i;
  EXPECT_EQ(got.line, want.line) << i;
  EXPECT_EQ(got.keys, want.keys) << i;
  EXPECT_EQ(got.file, want.file) << i;
  EXPECT_EQ(got.at_exit, want.at_exit) << i;
}

constexpr uint64_t kMaxTime = std::numeric_limits<uint64_t>::max();
constexpr int kMaxLine = std::numeric_limits<int>::max();

// Every field at its ends, times and lines going either way by any amount
// (the list keeps each as the change from the one before), every op, a
// name longer than a block of the list.
const std::vector<ScenarioCommand>& cases() {
  static const std::vector<ScenarioCommand> all = {
      make(Op::Press, 0, 1, {0x1C}),
      make(Op::Release, kMaxTime, kMaxLine, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7F}),
      make(Op::Press, 0, 0),
      make(Op::Text, kMaxTime - 1, 2, {}, "a.txt"),
      make(Op::Attrs, 1, kMaxLine, {}, "b"),
      make(Op::Cells, 1, 3, {}, std::string(200000, 'x')),
      make(Op::Png, 1000, 3, {}, "\xE3\x81\x82.png"),
      make(Op::End, kMaxTime, 1),
      make(Op::Text, 0, 9, {}, "at exit", true),
      make(Op::Press, 5, std::numeric_limits<int>::min(), {0x34}),
  };
  return all;
}

TEST(CommandList, GivesBackEveryCommandAsPushed) {
  CommandList list;
  for (const ScenarioCommand& c : cases()) list.push_back(c);
  ASSERT_EQ(list.size(), cases().size());
  expect_same(list.back(), cases().back(), cases().size() - 1);
  size_t i = 0;
  for (const ScenarioCommand& c : list) expect_same(c, cases()[i], i), ++i;
  EXPECT_EQ(i, cases().size());
  for (i = 0; i < cases().size(); ++i) expect_same(list[i], cases()[i], i);
  // A copy reads the same, and grows apart from the original.
  CommandList copy = list;
  copy.push_back(cases()[0]);
  EXPECT_EQ(copy.size(), list.size() + 1);
  expect_same(copy[cases().size()], cases()[0], cases().size());
  expect_same(copy[5], cases()[5], 5);
}

// Read once, as the parser's waiting releases are: what was read is given
// back block by block, and what follows still reads, while the list goes
// on growing at its end.
TEST(CommandList, ForgetsWhatWasReadAndGrowsOn) {
  CommandList list;
  CommandList::Place place;
  std::vector<ScenarioCommand> pushed;
  size_t read = 0;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 40000; ++i) {
      pushed.push_back(make(i % 2 == 0 ? Op::Press : Op::Release,
                            static_cast<uint64_t>(round) * 1000000 + static_cast<uint64_t>(i),
                            i + round, {static_cast<uint8_t>(i % 0x80)}));
      list.push_back(pushed.back());
    }
    // Up to the end of what is there, then forgotten.
    while (place.index < list.size()) {
      expect_same(list.read(place), pushed[read], read);
      ++read;
      list.forget_before(place);
    }
  }
  EXPECT_EQ(read, pushed.size());
}

TEST(CommandList, EmptyHasNothingToRead) {
  CommandList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(list.begin() == list.end());
  list.forget_before(CommandList::Place{});
  list.push_back(make(Op::End, 7, 1));
  EXPECT_FALSE(list.begin() == list.end());
  EXPECT_EQ(list.begin()->time, 7u);
}

}  // namespace
}  // namespace host
