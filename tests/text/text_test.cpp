// Console escape sequences and the text VRAM cell writer.
#include "text/text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/machine_fixture.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;
using Kind = pc98::TraceEvent::Kind;

// The call is stored rather than made, because the table is built before any test has a machine;
// it runs once a Rig exists.
struct SequenceCase {
  const char* name;
  std::function<int16_t()> call;
  std::string bytes;
};

// Positions are passed as column, row from 0 but sent as row, column from 1 with two digits, so
// (79, 24) becomes 25;80. The clear functions' results are not used: a comma expression supplies
// the 0 that the common signature needs. A colour first sends a reset, so attributes from an
// earlier call do not linger.
const SequenceCase kSequences[] = {
    {"cursor hidden", [] { return con_cursor(0); }, "\x1b[>5h"},
    {"cursor shown", [] { return con_cursor(1); }, "\x1b[>5l"},
    {"keys hidden", [] { return con_function_keys(0); }, "\x1b[>1h"},
    {"keys shown", [] { return con_function_keys(1); }, "\x1b[>1l"},
    {"clear screen", [] { return (con_clear_screen(), int16_t{0}); }, "\x1b[2J"},
    {"clear above", [] { return (con_clear_above(), int16_t{0}); }, "\x1b[1J"},
    {"clear below", [] { return (con_clear_below(), int16_t{0}); }, "\x1b[0J"},
    {"locate 0,0", [] { return con_locate(0, 0); }, "\x1b[01;01H"},
    {"locate 79,24", [] { return con_locate(79, 24); }, "\x1b[25;80H"},
    {"locate 10,4", [] { return con_locate(10, 4); }, "\x1b[05;11H"},
    {"locate 9,9", [] { return con_locate(9, 9); }, "\x1b[10;10H"},
    {"color 0,7", [] { return con_color(0, 7); }, "\x1b[m\x1b[0;37m"},
    {"color 2,5", [] { return con_color(2, 5); }, "\x1b[m\x1b[5;36m"},
    {"color 3,2", [] { return con_color(3, 2); }, "\x1b[m\x1b[5;41m"},
    {"color 1,0", [] { return con_color(1, 0); }, "\x1b[m\x1b[0;40m"},
    {"color 0,4", [] { return con_color(0, 4); }, "\x1b[m\x1b[0;32m"},
    {"color 1,6", [] { return con_color(1, 6); }, "\x1b[m\x1b[0;43m"},
};

// A new rig for each case keeps the recorded bytes of one sequence apart from the next.
TEST(ConsoleSequences, SendExactlyTheirBytesAndReturnZero) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(rig.recorder.console(), c.bytes);
  }
}

// Stored strings go through DOS 09h from the program's data segment; the
// characters built one by one go through INT 29h, never INT 21h.
TEST(ConsoleSequences, UseTheStringServiceForTablesAndInt29ForCharacters) {
  Rig rig;
  con_color(2, 5);
  const auto& ints = rig.recorder.ints;
  // One DOS call carries the stored reset, then seven interrupts carry ESC [ 5 ; 3 6 m, one
  // character each.
  ASSERT_EQ(ints.size(), 1u + 7u);
  EXPECT_EQ(ints[0].vector, pc98::kIntDos);
  EXPECT_EQ(pc98::hi(ints[0].regs.ax), pc98::kDosPrintString);
  EXPECT_EQ(ints[0].regs.ds, rig.m().data_segment());
  // The reset is three bytes long (ESC [ m), so the end mark that DOS function 09h stops at is at
  // offset 3.
  EXPECT_EQ(rig.mem().read8(ints[0].regs.ds, static_cast<uint16_t>(ints[0].regs.dx + 3)), '$');
  for (size_t i = 1; i < ints.size(); ++i) {
    EXPECT_EQ(ints[i].vector, pc98::kIntDosFastPutc);
    EXPECT_EQ(pc98::hi(ints[i].regs.ax), 0);
  }
}

TEST(ConsoleSequences, EveryModeAndColourBuildsItsParameters) {
  // Maps the program's colour number to the ANSI digit. The three bits are reordered: bit 0
  // becomes 4, bit 1 becomes 1 and bit 2 becomes 2, so colour 5 gives 4 + 2 = 6.
  const char digits[] = "04152637";
  for (int16_t mode = 0; mode < 4; ++mode) {
    for (int16_t colour = 0; colour < 8; ++colour) {
      Rig rig;
      ASSERT_EQ(con_color(mode, colour), 0);
      std::string expected = "\x1b[m\x1b[";
      // Bit 1 of the mode selects blinking (5) over the plain 0, and bit 0 selects the background
      // colours (4x) over the foreground ones (3x). Mode 3 with colour 2 therefore ends in 5;41.
      expected += mode >= 2 ? '5' : '0';
      expected += ';';
      expected += mode % 2 == 1 ? '4' : '3';
      expected += digits[colour];
      expected += 'm';
      EXPECT_EQ(rig.recorder.console(), expected) << mode << " " << colour;
    }
  }
}

struct RejectCase {
  const char* name;
  std::function<int16_t()> call;
};

// The values lie just past either end of what is accepted: 0 to 1 for the switches, columns 0 to
// 79, rows 0 to 24, modes 0 to 3 and colours 0 to 7. A bad argument is paired with a good one, so
// each argument is tested by itself.
const RejectCase kRejections[] = {
    {"cursor 2", [] { return con_cursor(2); }},
    {"cursor -1", [] { return con_cursor(-1); }},
    {"keys -1", [] { return con_function_keys(-1); }},
    {"keys 2", [] { return con_function_keys(2); }},
    {"locate 80,0", [] { return con_locate(80, 0); }},
    {"locate -1,5", [] { return con_locate(-1, 5); }},
    {"locate 0,25", [] { return con_locate(0, 25); }},
    {"locate 0,-1", [] { return con_locate(0, -1); }},
    {"color 4,0", [] { return con_color(4, 0); }},
    {"color 0,8", [] { return con_color(0, 8); }},
    {"color -1,0", [] { return con_color(-1, 0); }},
    {"color 0,-1", [] { return con_color(0, -1); }},
};

// No interrupt at all may be raised. For con_color this means both arguments are checked before
// the reset goes out, or a rejected call would still change the console's attributes.
TEST(ConsoleSequences, OutOfRangeArgumentsReturnMinusOneAndSendNothing) {
  for (const RejectCase& c : kRejections) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_EQ(c.call(), -1);
    EXPECT_TRUE(rig.recorder.ints.empty());
  }
}

// The console itself acts on what is sent.
TEST(ConsoleSequences, TheConsoleFollowsThem) {
  // Hiding is checked before showing, so the second result of each pair cannot pass on the state
  // the machine started with.
  Rig rig;
  con_locate(10, 4);
  EXPECT_EQ(rig.m().console().cursor().column, 10);
  EXPECT_EQ(rig.m().console().cursor().row, 4);
  con_cursor(0);
  EXPECT_FALSE(rig.m().console().cursor().shown);
  con_cursor(1);
  EXPECT_TRUE(rig.m().console().cursor().shown);
  con_function_keys(0);
  EXPECT_FALSE(rig.m().console().function_keys_shown());
  con_function_keys(1);
  EXPECT_TRUE(rig.m().console().function_keys_shown());
}

TEST(ConsoleOutput, PutcSendsTheLowByteThroughInt29) {
  Rig rig;
  // The high byte, 12h, must not reach the character: 1241h is sent as 41h, the letter A.
  con_putc(static_cast<int16_t>(0x1241));
  ASSERT_EQ(rig.recorder.ints.size(), 1u);
  EXPECT_EQ(rig.recorder.ints[0].vector, pc98::kIntDosFastPutc);
  EXPECT_EQ(pc98::lo(rig.recorder.ints[0].regs.ax), 0x41);
}

// The array belongs to the test, while DOS reads from DS:DX in the machine's memory, so the string
// has to be found there, end mark included. The mark ends the output and is not printed, hence
// "Hi" on the console.
TEST(ConsoleOutput, PutsHandsDosTheStringWithItsEndMark) {
  static const char text[] = "Hi$";
  Rig rig;
  con_puts(text);
  ASSERT_EQ(rig.recorder.ints.size(), 1u);
  const pc98::Regs& r = rig.recorder.ints[0].regs;
  EXPECT_EQ(r.ds, rig.m().data_segment());
  EXPECT_EQ(rig.mem().read8(r.ds, r.dx), 'H');
  EXPECT_EQ(rig.mem().read8(r.ds, static_cast<uint16_t>(r.dx + 1)), 'i');
  EXPECT_EQ(rig.mem().read8(r.ds, static_cast<uint16_t>(r.dx + 2)), '$');
  EXPECT_EQ(rig.recorder.console(), "Hi");
}

// ---------------------------------------------------------------- VRAM

constexpr uint8_t kSentinel = 0x5A;

// The offset is 2 * (80 * y + x), the same in the character and the attribute segment. Attributes
// occupy the even bytes, so the odd positions in attrs hold the sentinel and must stay untouched.
struct CellCase {
  const char* name;
  int16_t x, y, effect, colour;
  uint16_t code;
  uint16_t offset;
  std::vector<uint8_t> chars;  // from the offset on
  std::vector<uint8_t> attrs;  // from the offset on; kSentinel = untouched
};

// A code up to 255 is stored as it is, with a zero second byte. A larger one fills two cells: high
// byte less 20h, then low byte, with 80h added to the low byte in the right cell. 2228h gives 02
// 28 02 A8, and 0100h wraps to E1h. The attribute is colour * 32 + 1, plus 4 for effect bit 0 and
// 2 for effect bit 1: effect 2 with colour 5 is A0h + 2 + 1 = A3h.
const CellCase kCells[] = {
    {"ship at start",
     14,
     12,
     0,
     7,
     0x2228,
     0x079C,
     {0x02, 0x28, 0x02, 0xA8},
     {0xE1, kSentinel, 0xE1}},
    {"single A",
     0,
     0,
     0,
     7,
     0x41,
     0x0000,
     {0x41, 0x00, kSentinel, kSentinel},
     {0xE1, kSentinel, kSentinel}},
    {"code 255 is single",
     3,
     1,
     0,
     7,
     0x00FF,
     0x00A6,
     {0xFF, 0x00, kSentinel},
     {0xE1, kSentinel, kSentinel}},
    {"code 256 is double",
     3,
     1,
     0,
     7,
     0x0100,
     0x00A6,
     {0xE1, 0x00, 0xE1, 0x80},
     {0xE1, kSentinel, 0xE1}},
    {"effect 3 colour 2", 5, 0, 3, 2, 0x41, 0x000A, {0x41, 0x00}, {0x47}},
    {"effect 0 colour 0", 5, 0, 0, 0, 0x41, 0x000A, {0x41, 0x00}, {0x01}},
    {"effect 1 colour 4", 5, 0, 1, 4, 0x41, 0x000A, {0x41, 0x00}, {0x85}},
    {"effect 2 colour 5", 5, 0, 2, 5, 0x41, 0x000A, {0x41, 0x00}, {0xA3}},
    {"enemy", 30, 8, 0, 2, 0x217C, 0x053C, {0x01, 0x7C, 0x01, 0xFC}, {0x41, kSentinel, 0x41}},
    {"death", 14, 12, 2, 6, 0x3B60, 0x079C, {0x1B, 0x60, 0x1B, 0xE0}, {0xC3, kSentinel, 0xC3}},
    {"last cell", 79, 24, 1, 1, 0x20, 0x0F9E, {0x20, 0x00}, {0x25}},
};

TEST(TvramPut, StoresCharacterAndAttributeBytes) {
  for (const CellCase& c : kCells) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Eight bytes cover the four a double-width character can use and four beyond, so a write that
    // runs on can be told from one that stops in time.
    for (uint16_t i = 0; i < 8; ++i) {
      rig.mem().write8(kTextVramSegment, static_cast<uint16_t>(c.offset + i), kSentinel);
      rig.mem().write8(kTextAttrSegment, static_cast<uint16_t>(c.offset + i), kSentinel);
    }
    // The guard skips the cell at offset 0, where subtracting would wrap round to the end of the
    // segment. The attribute check goes back two bytes because the left neighbour's attribute is
    // on its even byte.
    if (c.offset >= 2) {
      rig.mem().write8(kTextVramSegment, static_cast<uint16_t>(c.offset - 1), kSentinel);
      rig.mem().write8(kTextAttrSegment, static_cast<uint16_t>(c.offset - 2), kSentinel);
    }
    // Taken before the call, as the cursor's starting place is not fixed by this test.
    const pc98::Cursor before = rig.m().console().cursor();
    tvram_put(c.x, c.y, c.effect, c.colour, c.code);
    for (size_t i = 0; i < c.chars.size(); ++i) {
      EXPECT_EQ(rig.mem().read8(kTextVramSegment, static_cast<uint16_t>(c.offset + i)), c.chars[i])
          << "char byte " << i;
    }
    for (size_t i = 0; i < c.attrs.size(); ++i) {
      EXPECT_EQ(rig.mem().read8(kTextAttrSegment, static_cast<uint16_t>(c.offset + i)), c.attrs[i])
          << "attr byte " << i;
    }
    if (c.offset >= 2) {
      EXPECT_EQ(rig.mem().read8(kTextVramSegment, static_cast<uint16_t>(c.offset - 1)), kSentinel);
      EXPECT_EQ(rig.mem().read8(kTextAttrSegment, static_cast<uint16_t>(c.offset - 2)), kSentinel);
    }
    // Straight into VRAM: no DOS, and the cursor stays where it was.
    EXPECT_TRUE(rig.recorder.ints.empty());
    EXPECT_EQ(rig.m().console().cursor().column, before.column);
    EXPECT_EQ(rig.m().console().cursor().row, before.row);
  }
}

// Checks the order as well as the bytes: the characters of both cells come first, then the two
// attributes, with the left cell ahead of the right.
TEST(TvramPut, DoubleWidthWritesFourCharacterBytesInOrder) {
  Rig rig;
  tvram_put(14, 12, 0, 7, 0x2228);
  std::vector<std::pair<uint16_t, uint16_t>> writes;  // (segment, offset)
  for (const auto& e : rig.recorder.events) {
    if (e.kind == Kind::WriteByte) writes.emplace_back(e.a, e.b);
    // Word writes are not collected in the list, so one has to be refused here or it would go
    // unnoticed.
    EXPECT_NE(e.kind, Kind::WriteWord);
  }
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {kTextVramSegment, 0x079C}, {kTextVramSegment, 0x079D}, {kTextVramSegment, 0x079E},
      {kTextVramSegment, 0x079F}, {kTextAttrSegment, 0x079C}, {kTextAttrSegment, 0x079E}};
  EXPECT_EQ(writes, expected);
}

TEST(TvramPut, OutsideTheScreenWritesNothing) {
  struct Off {
    int16_t x, y;
    uint16_t code;
  };
  // Checking the final offset would not be enough: (80, 0) works out to byte 160, the start of row
  // 1, and (-1, 5) to the end of row 4. A double-width code at column 79 is refused whole, as its
  // right half has no cell. For (32000, 32000) the offset is 5184000, which cut to 16 bits would
  // come back as 1A00h.
  for (Off o : {Off{80, 0, 0x41}, Off{-1, 5, 0x41}, Off{0, 25, 0x41}, Off{0, -1, 0x41},
                Off{79, 3, 0x2228}, Off{-2, 3, 0x2228}, Off{32000, 32000, 0x41}}) {
    SCOPED_TRACE(testing::Message() << o.x << "," << o.y);
    Rig rig;
    tvram_put(o.x, o.y, 0, 7, o.code);
    // Looks at every recorded event rather than at screen cells, so a stray write anywhere in
    // memory fails the test too.
    for (const auto& e : rig.recorder.events) {
      EXPECT_NE(e.kind, Kind::WriteByte);
      EXPECT_NE(e.kind, Kind::WriteWord);
    }
  }
}

}  // namespace
}  // namespace porutanga
