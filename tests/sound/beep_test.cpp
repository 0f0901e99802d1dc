// Beeper tones: the counts for both clocks, the port writes, the buzzer.
#include "sound/beep.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fixtures/machine_fixture.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;
using porutanga_test::with_clock;
using Outs = std::vector<std::pair<uint16_t, uint8_t>>;

// Classes 2 and 3 count at 1996.8 kHz, classes 1 and 4 at 2457.6 kHz.
TEST(BeepCountFor, WorkedCountsAtBothClocks) {
  // For a count, the clock is divided by the pitch and the fraction dropped: note 10 at 440 Hz
  // gives 1996800 / 440 = 4538 in slow and 2457600 / 440 = 5585 in fast.
  struct Case {
    int16_t note;
    uint16_t slow;  // 1996.8 kHz
    uint16_t fast;  // 2457.6 kHz
  };
  // Notes 1 to 12 give the base counts. A higher note takes the base count of its semitone and
  // divides it, in whole numbers, by (note - 1) / 12 + 1: note 22 is 4538 / 2 = 2269, and note 25
  // is 7621 / 3 = 2540. Note 0 stands outside that rule and yields the default count, about 2 kHz
  // at either clock.
  const Case cases[] = {
      {1, 7621, 9380},  {9, 4800, 5907},  {10, 4538, 5585}, {12, 4042, 4974},
      {13, 3810, 4690}, {14, 3604, 4436}, {22, 2269, 2792}, {24, 2021, 2487},
      {25, 2540, 3126}, {27, 2226, 2739}, {30, 1907, 2347}, {0, 998, 1229},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(beep_count_for(c.note, 2), c.slow);
    EXPECT_EQ(beep_count_for(c.note, 3), c.slow);
    EXPECT_EQ(beep_count_for(c.note, 1), c.fast);
    EXPECT_EQ(beep_count_for(c.note, 4), c.fast);
  }
}

// The multiplier divides: notes 37..48 are two octaves up, not four.
TEST(BeepCountFor, MultiplierIsTheQuotientPlusOne) {
  // Note 37 has (37 - 1) / 12 + 1 = 4 and semitone 0, so the base count of note 1 is divided by 4.
  // Note 48 is the last with that divisor; note 49 starts again at semitone 0 with divisor 5.
  EXPECT_EQ(beep_count_for(37, 2), 7621 / 4);
  EXPECT_EQ(beep_count_for(48, 2), 4042 / 4);
  EXPECT_EQ(beep_count_for(49, 2), 7621 / 5);
  // n - 1 taken unsigned: note -1 is u = FFFEh, semitone 2, multiplier 5462.
  EXPECT_EQ(beep_count_for(-1, 2), 6678 / 5462);
}

// The clock has to be in the settings before the machine is built, because Rig takes them in its
// constructor.
struct BeepRig : Rig {
  explicit BeepRig(pc98::TimerClock clock) : Rig(with_clock(clock)) {}
};

// The 16-bit count goes through an 8-bit port in two writes, so their order decides which half
// each byte becomes. The buzzer itself is switched by INT 18h with AH = 17h, not by the port.
TEST(BeepNote, WritesTheCountLowByteFirstThenSwitchesTheBuzzerOn) {
  const std::pair<pc98::TimerClock, uint16_t> cases[] = {{pc98::TimerClock::k1_9968MHz, 4538},
                                                         {pc98::TimerClock::k2_4576MHz, 5585}};
  for (const auto& [clock, count] : cases) {
    SCOPED_TRACE(count);
    BeepRig rig(clock);
    EXPECT_EQ(beep_note(10), 0);
    EXPECT_EQ(rig.recorder.outs(), (Outs{{0x3FDB, pc98::lo(count)}, {0x3FDB, pc98::hi(count)}}));
    // An assertion that stops the test, since the next lines index the first interrupt.
    ASSERT_EQ(rig.recorder.ints.size(), 1u);
    EXPECT_EQ(rig.recorder.ints[0].vector, 0x18);
    EXPECT_EQ(pc98::hi(rig.recorder.ints[0].regs.ax), 0x17);
    EXPECT_EQ(rig.m().beeper_count(), count);
    EXPECT_TRUE(rig.m().beeper_on());
    // Port 42h is read for the clock on every call; nothing else is.
    const auto ins = rig.recorder.of_kind(pc98::TraceEvent::Kind::In);
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins[0].a, 0x42);
  }
}

// Literal bytes here, so the expectation does not lean on the lo and hi helpers: 4538 is 11BAh.
TEST(BeepNote, NoteTenAtTheSlowClockIsBAhThen11h) {
  BeepRig rig(pc98::TimerClock::k1_9968MHz);
  beep_note(10);
  EXPECT_EQ(rig.recorder.outs(), (Outs{{0x3FDB, 0xBA}, {0x3FDB, 0x11}}));
}

TEST(BeepNote, ZeroWritesTheDefaultCountAndSwitchesTheBuzzerOff) {
  const std::pair<pc98::TimerClock, uint16_t> cases[] = {{pc98::TimerClock::k1_9968MHz, 998},
                                                         {pc98::TimerClock::k2_4576MHz, 1229}};
  for (const auto& [clock, count] : cases) {
    SCOPED_TRACE(count);
    BeepRig rig(clock);
    // Sounding a note first makes the later "off" check meaningful. The recorder is then cleared,
    // which drops the recorded events but leaves the machine's buzzer on.
    beep_note(30);
    ASSERT_TRUE(rig.m().beeper_on());
    rig.recorder.clear();
    EXPECT_EQ(beep_note(0), 0);
    EXPECT_EQ(rig.recorder.outs(), (Outs{{0x3FDB, pc98::lo(count)}, {0x3FDB, pc98::hi(count)}}));
    ASSERT_EQ(rig.recorder.ints.size(), 1u);
    EXPECT_EQ(pc98::hi(rig.recorder.ints[0].regs.ax), 0x18);
    EXPECT_FALSE(rig.m().beeper_on());
    EXPECT_EQ(rig.m().beeper_count(), count);
  }
}

// Bit 1 picks between the two classes that share a clock: at 2.4576 MHz clear is 4 and set is 1,
// at 1.9968 MHz clear is 3 and set is 2. The count depends on the clock alone, so both classes of
// a pair expect the same value.
TEST(BeepClockClass, ComesFromBitsFiveAndOneOfPort42h) {
  struct Case {
    pc98::TimerClock clock;  // bit 5
    uint8_t other_bits;      // bit 1 among bits that must not count
    int16_t clock_class;
    uint16_t note_10;  // the count for note 10 at that class's clock
  };
  // DDh sets all bits except 5 and 1 and must still read as class 4; 81h sets bits 7 and 0 and
  // must leave class 3 as it is.
  for (const Case& c : {Case{pc98::TimerClock::k2_4576MHz, 0x00, 4, 5585},
                        Case{pc98::TimerClock::k2_4576MHz, 0x02, 1, 5585},
                        Case{pc98::TimerClock::k1_9968MHz, 0x00, 3, 4538},
                        Case{pc98::TimerClock::k1_9968MHz, 0x02, 2, 4538},
                        Case{pc98::TimerClock::k2_4576MHz, 0xDD, 4, 5585},
                        Case{pc98::TimerClock::k1_9968MHz, 0xFF, 2, 4538},
                        Case{pc98::TimerClock::k1_9968MHz, 0x81, 3, 4538}}) {
    pc98::Settings settings = with_clock(c.clock);
    settings.system_port_bits = c.other_bits;
    Rig rig(settings);
    SCOPED_TRACE(static_cast<int>(rig.m().port_read(pc98::kPortSystem)));
    EXPECT_EQ(beep_clock_class(), c.clock_class);
    beep_note(10);
    EXPECT_EQ(rig.m().beeper_count(), c.note_10);
  }
}

// The default at this clock is 1229, or 04CDh, sent low byte first. No interrupt may follow:
// setting the pitch must not change whether the buzzer sounds.
TEST(BeepDefaultPitch, WritesTheDefaultCountOnly) {
  BeepRig rig(pc98::TimerClock::k2_4576MHz);
  beep_default_pitch();
  EXPECT_EQ(rig.recorder.outs(), (Outs{{0x3FDB, 0xCD}, {0x3FDB, 0x04}}));
  EXPECT_TRUE(rig.recorder.ints.empty());
}

// Modes 2 and 0 switch the buzzer through INT 18h; mode 1 sends the BEL character, 07h, through
// DOS function 02h. None of them writes a port, so the pitch set earlier stays in force.
TEST(BeepMode, SwitchesTheBuzzerOrRingsTheBell) {
  BeepRig rig(pc98::TimerClock::k1_9968MHz);
  EXPECT_EQ(beep_mode(2), 0);
  EXPECT_TRUE(rig.m().beeper_on());
  EXPECT_EQ(beep_mode(0), 0);
  EXPECT_FALSE(rig.m().beeper_on());
  EXPECT_EQ(beep_mode(1), 0);
  const auto& ints = rig.recorder.ints;
  ASSERT_EQ(ints.size(), 3u);
  EXPECT_EQ(ints[0].vector, 0x18);
  EXPECT_EQ(ints[0].regs.ax, 0x1700);
  EXPECT_EQ(ints[1].vector, 0x18);
  EXPECT_EQ(ints[1].regs.ax, 0x1800);
  EXPECT_EQ(ints[2].vector, 0x21);
  EXPECT_EQ(pc98::hi(ints[2].regs.ax), 0x02);
  EXPECT_EQ(pc98::lo(ints[2].regs.dx), 0x07);
  EXPECT_TRUE(rig.recorder.outs().empty());
}

// The buzzer is switched on beforehand so that a rejected mode which turned it off would show. The
// empty event list also rules out any recorded port access or interrupt before the range check.
TEST(BeepMode, OutOfRangeReturnsMinusOneAndLeavesTheBuzzer) {
  BeepRig rig(pc98::TimerClock::k1_9968MHz);
  beep_mode(2);
  rig.recorder.clear();
  EXPECT_EQ(beep_mode(3), -1);
  EXPECT_EQ(beep_mode(-1), -1);
  EXPECT_TRUE(rig.m().beeper_on());
  EXPECT_TRUE(rig.recorder.events.empty());
}

}  // namespace
}  // namespace porutanga
