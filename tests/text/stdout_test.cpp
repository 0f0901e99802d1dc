// Formatted output to DOS handle 1, in the C runtime's text mode.
#include "text/stdout.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/machine_fixture.hpp"
#include "text/text.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;

// Keeps the INT 21h calls with AH = 40h, in the order they were made, so that tests can look at
// the size and handle of each write.
std::vector<porutanga_test::IntCall> writes(const Rig& rig) {
  std::vector<porutanga_test::IntCall> found;
  for (const auto& call : rig.recorder.ints) {
    if (call.vector == pc98::kIntDos && pc98::hi(call.regs.ax) == pc98::kDosWriteHandle) {
      found.push_back(call);
    }
  }
  return found;
}

TEST(StdoutPrintf, WritesTheFormattedTextToHandleOne) {
  Rig rig;
  // The last 0 of each field is a literal in the format, so 12 prints as 00012 followed by 0. The
  // whole line has 30 characters and no line feed, so the return value and the byte count agree.
  const int n = stdout_printf("SCORE:%05d0    HISCORE:%05d0", 12, 1000);
  const std::string expected = "SCORE:000120    HISCORE:010000";
  EXPECT_EQ(n, static_cast<int>(expected.size()));
  const auto calls = writes(rig);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].regs.bx, pc98::kDosStdout);
  EXPECT_EQ(calls[0].regs.cx, expected.size());
  // DOS reads the text from DS:DX, so it has to lie in the program's data segment.
  EXPECT_EQ(calls[0].regs.ds, rig.m().data_segment());
  EXPECT_EQ(rig.recorder.console(), expected);
  EXPECT_EQ(rig.recorder.ints.size(), 1u);  // nothing else reaches DOS
}

// Translation looks at line feeds alone: a carriage return already in front of one is kept, and
// "x\r\ny" goes out with two.
TEST(StdoutPrintf, EveryLineFeedGoesOutAsCarriageReturnLineFeed) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {"a\nb\n", "a\r\nb\r\n"}, {"\n", "\r\n"},   {"\n\n", "\r\n\r\n"},
      {"x\r\ny", "x\r\r\ny"},   {"none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Rig rig;
    // The return value counts characters before translation: "a\nb\n" returns 4 although 6 bytes
    // go out.
    EXPECT_EQ(stdout_printf("%s", c.text), static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(rig.recorder.console(), c.bytes);
  }
}

TEST(StdoutPrintf, EmptyTextWritesNothing) {
  Rig rig;
  EXPECT_EQ(stdout_printf("%s", ""), 0);
  EXPECT_TRUE(writes(rig).empty());
}

// Ten lines of 6 characters and thirty of 7, each with a line feed, make 310 characters. The added
// carriage returns make 350 bytes, which must be split over several writes without losing or
// repeating a byte at the joins.
TEST(StdoutPrintf, LongTextGoesOutInPiecesThatJoinUp) {
  std::string text;
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "line " + std::to_string(i);
    text += line + "\n";
    bytes += line + "\r\n";
  }
  Rig rig;
  EXPECT_EQ(stdout_printf("%s", text.c_str()), static_cast<int>(text.size()));
  const auto calls = writes(rig);
  EXPECT_GT(calls.size(), 1u);
  size_t total = 0;
  for (const auto& call : calls) total += call.regs.cx;
  EXPECT_EQ(total, bytes.size());
  EXPECT_EQ(rig.recorder.console(), bytes);
}

// The text stands on the screen when the call returns, at the cursor.
TEST(StdoutPrintf, ReachesTheConsoleBeforeItReturns) {
  Rig rig;
  con_locate(20, 5);
  stdout_printf("Hi%d", 7);
  // Each cell takes two bytes and a row has 80 cells, so column 20 of row 5 starts at byte 840.
  // Three characters later the cursor is at column 23.
  const uint16_t cell = 2 * (80 * 5 + 20);
  EXPECT_EQ(rig.mem().read8(kTextVramSegment, cell), 'H');
  EXPECT_EQ(rig.mem().read8(kTextVramSegment, cell + 2), 'i');
  EXPECT_EQ(rig.mem().read8(kTextVramSegment, cell + 4), '7');
  EXPECT_EQ(rig.m().console().cursor().column, 23);
}

}  // namespace
}  // namespace porutanga
