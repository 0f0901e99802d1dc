// Key sense through the keyboard BIOS and the DOS console readers.
#include "input/keys.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "fixtures/machine_fixture.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;

// Drives the key readers on an emulated machine and checks what they return, what they leave
// waiting and which interrupts they raise. Held keys and typed characters are separate inputs:
// set_key feeds the group bytes, while characters go into the type-ahead buffer or the host's key
// list. A scan code's upper bits give its group and its low three bits the bit in that group's
// byte, so 3Ch is group 7, bit 4, read as 10h. Every test or table row builds its own Rig, so
// ints[0] is the first interrupt raised in that case.
constexpr uint8_t kEsc = 0x00, kReturn = 0x1C, kSpace = 0x34, kXfer = 0x35, kUp = 0x3A,
                  kRight = 0x3C, kA = 0x1D;

// These characters are already waiting when the reader is called, so a reader that flushes first
// loses them.
void type_ahead(Rig& rig, const std::string& chars) {
  for (char c : chars) rig.m().keyboard().type_ahead().push_back(static_cast<uint8_t>(c));
}

// These go to the host and not into the type-ahead buffer, so they survive the flush at the start
// of key_wait.
void keys_typed_later(Rig& rig, const std::string& chars) {
  for (char c : chars) rig.host.keys.push_back(static_cast<uint8_t>(c));
}

TEST(KeyGroup, NothingHeldReadsZeroInEveryGroup) {
  Rig rig;
  for (uint16_t group = 0; group < 16; ++group) EXPECT_EQ(key_group(group), 0) << group;
}

TEST(KeyGroup, AsksTheBiosForTheGroupAndReturnsItsWholeStateByte) {
  struct Case {
    std::initializer_list<uint8_t> held;
    uint16_t group;
    uint16_t state;
  };
  // Rows with two keys show that the byte comes back unmasked: SPACE (34h) is bit 4 and XFER (35h)
  // bit 5 of group 6, together 30h. A caller that compares for equality with one key's state
  // therefore sees no match while a second key of the group is down.
  const Case cases[] = {
      {{kEsc}, kKeyGroupEsc, kKeyStateEsc},
      {{kReturn}, kKeyGroupReturn, kKeyStateReturn},
      {{kSpace}, kKeyGroupSpace, kKeyStateSpace},
      {{kXfer}, kKeyGroupXfer, kKeyStateXfer},
      {{kRight}, kKeyGroupRight, kKeyStateRight},
      {{kSpace, kXfer}, 6, 0x30},  // neither SPACE alone nor XFER alone
      {{kRight, kUp}, 7, 0x14},    // no fire while another cursor key is down
      {{kEsc, kA}, 0, 0x01},       // A is in group 3
      {{kEsc, kA}, 3, 0x20},
      {{kSpace}, 7, 0x00},
      {{kRight}, 6, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    Rig rig;
    for (uint8_t code : c.held) rig.m().set_key(code, true);
    EXPECT_EQ(key_group(c.group), c.state);
    // An ASSERT, because the next lines index the first entry.
    ASSERT_EQ(rig.recorder.ints.size(), 1u);
    EXPECT_EQ(rig.recorder.ints[0].vector, 0x18);
    EXPECT_EQ(rig.recorder.ints[0].regs.ax, pc98::word(0x04, static_cast<uint8_t>(c.group)));
  }
}

TEST(KeyGroup, OnlyTheLowByteOfTheArgumentNamesTheGroup) {
  Rig rig;
  rig.m().set_key(kSpace, true);
  // 0106h has the low byte 06h, so this reads the SPACE group and the high byte never reaches AL.
  EXPECT_EQ(key_group(0x0106), 0x10);
  EXPECT_EQ(pc98::lo(rig.recorder.ints[0].regs.ax), 0x06);
}

TEST(KeyGroup, ReadingOrFlushingCharactersChangesNothingItReports) {
  Rig rig;
  rig.m().set_key(kSpace, true);
  type_ahead(rig, "ab");
  EXPECT_EQ(key_group(6), 0x10);
  dos_flush_keys();
  EXPECT_TRUE(rig.m().keyboard().type_ahead().empty());
  EXPECT_EQ(key_group(6), 0x10);
}

TEST(DosFlushKeys, EmptiesTheTypeAheadAndReadsNothing) {
  Rig rig;
  type_ahead(rig, "xyz");
  dos_flush_keys();
  EXPECT_TRUE(rig.m().keyboard().type_ahead().empty());
  ASSERT_EQ(rig.recorder.ints.size(), 1u);
  // DOS function 0Ch empties the buffer, then runs the input function named in AL; 00h names none,
  // so nothing is read or waited for.
  EXPECT_EQ(rig.recorder.ints[0].regs.ax, 0x0C00);
}

TEST(KeyPoll, ReturnsAWaitingCharacterOrZero) {
  Rig rig;
  EXPECT_EQ(key_poll(), 0);
  type_ahead(rig, "q");
  EXPECT_EQ(key_poll(), 'q');
  EXPECT_TRUE(rig.m().keyboard().type_ahead().empty());
  // Function 06h with DL = FFh is console input that does not wait. This first entry is the poll
  // that found nothing and gave 0.
  EXPECT_EQ(rig.recorder.ints[0].regs.ax, 0x0600);
  EXPECT_EQ(rig.recorder.ints[0].regs.dx, 0x00FF);
}

TEST(KeyWait, IgnoresWhatWasTypedBeforeTheCall) {
  Rig rig;
  type_ahead(rig, "a");
  keys_typed_later(rig, "5");
  EXPECT_EQ(key_wait(), '5');
  // 0C08h flushes and then waits with function 08h, in one call: 'a' is dropped and '5' returned.
  EXPECT_EQ(rig.recorder.ints[0].regs.ax, 0x0C08);
}

TEST(KeyWait, DigitAndHexReadersDropOtherCharacters) {
  struct Case {
    const char* name;
    int16_t (*reader)();
    const char* typed;
    int16_t value;
  };
  // The dropped characters sit just outside the accepted ranges: '/' and ':' around the digits,
  // '@' and 'G' around the capitals, '`' and 'g' around the small letters.
  const Case cases[] = {
      {"digit x 7", key_wait_digit, "x7", 7},     {"digit 0", key_wait_digit, "0", 0},
      {"digit a / 9", key_wait_digit, "a/:9", 9}, {"hex g f", key_wait_hex, "gf", 15},
      {"hex F", key_wait_hex, "F", 15},           {"hex a", key_wait_hex, "a", 10},
      {"hex G @ 0", key_wait_hex, "G@`0", 0},     {"hex 9", key_wait_hex, "9", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    keys_typed_later(rig, c.typed);
    EXPECT_EQ(c.reader(), c.value);
  }
}

TEST(KeyReadHex, TakesWaitingCharactersUntilADigitOrNothing) {
  struct Case {
    const char* waiting;
    int16_t value;
    size_t left;
  };
  // Reading stops at the first hex digit: "xy!c1" loses x, y and !, gives 12 for c and leaves the
  // 1. With nothing left the result is -1, which no digit can give.
  const Case cases[] = {
      {"", -1, 0}, {"x7", 7, 0}, {"x", -1, 0}, {"a", 10, 0}, {"Fz", 15, 1}, {"xy!c1", 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiting);
    Rig rig;
    type_ahead(rig, c.waiting);
    EXPECT_EQ(key_read_hex(), c.value);
    EXPECT_EQ(rig.m().keyboard().type_ahead().size(), c.left);
  }
}

TEST(KeyAskYesNo, PollsUntilYesOrNo) {
  struct Case {
    const char* waiting;
    int16_t answer;
  };
  // The first y or n decides, in either case, so "abcyn" is 1 although an n follows.
  const Case cases[] = {{"qn", 0}, {"Y", 1}, {"y", 1}, {"N", 0}, {"abcyn", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiting);
    Rig rig;
    type_ahead(rig, c.waiting);
    EXPECT_EQ(key_ask_yes_no(), c.answer);
  }
}

TEST(KeyReadLine, ReturnsTheTypedLineWithoutItsCarriageReturn) {
  Rig rig;
  type_ahead(rig, "abc\r");
  char buffer[11];
  // The filler makes the string comparison below depend on the reader writing its own terminator.
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(key_read_line(buffer, 10), 3);
  EXPECT_STREQ(buffer, "abc");
  const auto& call = rig.recorder.ints.at(0);
  EXPECT_EQ(pc98::hi(call.regs.ax), 0x0A);
  EXPECT_EQ(call.regs.ds, rig.m().data_segment());
  // The capacity counts the carriage return.
  EXPECT_EQ(rig.mem().read8(call.regs.ds, call.regs.dx), 11);
}

TEST(KeyReadLine, MaxZeroTakesOnlyTheCarriageReturn) {
  Rig rig;
  type_ahead(rig, "ab\r");
  char buffer[1] = {'z'};
  // The capacity is then 1, room for the carriage return alone. The terminator is still written,
  // so even max 0 needs a one-byte buffer.
  EXPECT_EQ(key_read_line(buffer, 0), 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST(KeyReadLine, StopsAtMax) {
  Rig rig;
  type_ahead(rig, "abcdef\r");
  char buffer[4];
  EXPECT_EQ(key_read_line(buffer, 3), 3);
  EXPECT_STREQ(buffer, "abc");
}

// Every length the capacity byte can hold reads the line; every other one,
// below or above, reads nothing and leaves the buffer and the keys alone.
TEST(KeyReadLine, LengthOutsideTheByteReadsNothing) {
  struct Case {
    int16_t max;
    int16_t read;
  };
  const Case cases[] = {{-1, 0},          {INT16_MIN, 0},       {0, 0},
                        {kKeyLineMax, 3}, {kKeyLineMax + 1, 0}, {INT16_MAX, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    Rig rig;
    type_ahead(rig, "abc\r");
    // Room for the longest accepted line and its terminator.
    char buffer[kKeyLineMax + 1];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(key_read_line(buffer, c.max), c.read);
    // Worked out from max and not from the expected count, since max 0 also reads 0 but is a valid
    // call that consumes the keys.
    const bool refused = c.max < 0 || c.max > kKeyLineMax;
    if (refused) {
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'z'));
      EXPECT_TRUE(rig.recorder.ints.empty());
      EXPECT_EQ(rig.m().keyboard().type_ahead().size(), 4u);
    } else {
      // strnlen keeps the scan inside the buffer should the terminator be absent.
      EXPECT_EQ(std::string(buffer, strnlen(buffer, sizeof buffer)),
                std::string("abc", static_cast<size_t>(c.read)));
      EXPECT_TRUE(rig.m().keyboard().type_ahead().empty());
    }
  }
}

}  // namespace
}  // namespace porutanga
