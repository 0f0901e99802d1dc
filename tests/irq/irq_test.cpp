// Interrupt hooks and counters: vectors, the timer and the controller mask,
// the handlers counting in machine time, and reads racing an increment.
#include "irq/irq.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "fixtures/machine_fixture.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;
using porutanga_test::with_clock;
using Kind = pc98::TraceEvent::Kind;
using Outs = std::vector<std::pair<uint16_t, uint8_t>>;

// Runs the vector, timer and retrace hooks on an emulated machine and checks the vectors, the port
// writes and the counts. The order is save, hook(1), machine time, hook(0): the save records the
// old vector and, for the timer, picks the reload value, and spending time is what lets interrupts
// arrive. The hook state is global, so each IrqRig zeroes it. Many tests clear the recorder just
// before the step they examine, so that the events compared are those of that step alone.
constexpr uint64_t kMs = pc98::kNanosPerMilli;

// The program starts with all of this zero; so does every test.
void forget_irq_state() {
  // Several tests end with a hook still in. An installed flag left at 1 would turn the next test's
  // hook(1) into a call that does nothing.
  timer_reload = 0;
  timer_installed = 0;
  vsync_installed = 0;
  vec05_old_vector = vec23_old_vector = timer_old_vector = vsync_old_vector = {};
  vec05_saved = vec23_saved = 0;
  timer_counter_low = timer_counter_high = 0;
  vsync_counter_low = vsync_counter_high = 0;
}

struct IrqRig : Rig {
  explicit IrqRig(pc98::TimerClock clock = pc98::TimerClock::k1_9968MHz) : Rig(with_clock(clock)) {
    forget_irq_state();
  }
  // For tests that also choose the other bits of the system port.
  explicit IrqRig(const pc98::Settings& settings) : Rig(settings) { forget_irq_state(); }
  pc98::FarPtr vector(uint8_t n) { return mem().vector(n); }
  // What the program itself would see in the mask register.
  uint8_t mask() { return m().pic().mask(); }
};

// ------------------------------------------------------- vectors 05h, 23h

struct NullVector {
  const char* name;
  uint8_t vector;
  void (*save)();
  // 0 puts the null handler in, 1 puts the saved vector back, and other values do nothing.
  void (*set)(int16_t);
  void (*handler)();
};

const NullVector kNullVectors[] = {
    {"05h", 0x05, vec05_save, vec05_set, vec05_null_handler},
    {"23h", 0x23, vec23_save, vec23_set, vec23_null_handler},
};

TEST(NullVectors, SetTwiceThenBackGivesTheSavedHandler) {
  // Whatever the save found comes back, a null vector too.
  for (const NullVector& v : kNullVectors) {
    // The 0:0 case shows that a saved null vector is not mistaken for nothing having been saved.
    for (const pc98::FarPtr original : {pc98::FarPtr{0x1234, 0x5678}, pc98::FarPtr{0, 0}}) {
      SCOPED_TRACE(v.name);
      IrqRig rig;
      rig.mem().set_vector(v.vector, original);
      v.save();
      v.set(0);
      EXPECT_EQ(rig.vector(v.vector), pc98::routine_address(v.handler));
      // Installing again must not replace the saved vector with the null handler, or the set(1)
      // below would put the wrong one back.
      v.set(0);
      EXPECT_EQ(rig.vector(v.vector), pc98::routine_address(v.handler));
      v.set(1);
      EXPECT_EQ(rig.vector(v.vector), original) << original.seg << ":" << original.off;
    }
  }
}

TEST(NullVectors, GoThroughDosGetAndSetVector) {
  IrqRig rig;
  vec23_save();
  vec23_set(0);
  const auto& ints = rig.recorder.ints;
  ASSERT_EQ(ints.size(), 2u);
  // AH = 35h gets the vector named in AL; AH = 25h sets it from DS:DX.
  EXPECT_EQ(ints[0].regs.ax, 0x3523);
  EXPECT_EQ(ints[1].regs.ax, 0x2523);
  const pc98::FarPtr handler = pc98::routine_address(vec23_null_handler);
  EXPECT_EQ(ints[1].regs.ds, handler.seg);
  EXPECT_EQ(ints[1].regs.dx, handler.off);
}

TEST(NullVectors, BackBeforeAnySaveOrOtherModesDoNothing) {
  for (const NullVector& v : kNullVectors) {
    SCOPED_TRACE(v.name);
    IrqRig rig;
    const pc98::FarPtr before = rig.vector(v.vector);
    // Nothing has been saved yet, so restoring here would write the zeroed variable over a live
    // vector.
    v.set(1);
    v.set(2);
    v.set(-1);
    EXPECT_EQ(rig.vector(v.vector), before);
    EXPECT_TRUE(rig.recorder.events.empty());
  }
}

// The null handler takes the place of DOS's: a Ctrl-C while DOS reads a
// key no longer ends the program.
TEST(NullVectors, CtrlCNoLongerEndsTheProgram) {
  IrqRig rig;
  vec23_save();
  vec23_set(0);
  // 03h is the Ctrl-C character. The 'k' behind it gives the read something to return once the
  // handler has come back.
  rig.m().keyboard().type_ahead().push_back(0x03);
  rig.m().keyboard().type_ahead().push_back('k');
  pc98::Regs regs;
  regs.ax = 0x0100;  // read with echo: DOS checks for Ctrl-C
  EXPECT_NO_THROW(pc98::int86x(0x21, regs));
  EXPECT_EQ(pc98::lo(regs.ax), 'k');
}

// ---------------------------------------------------------------- timer

TEST(TimerSave, ChoosesTheCountByTheTimerClock) {
  // Bit 5 of port 42h alone decides; the other bits the port shows do not.
  struct Case {
    pc98::TimerClock clock;
    uint8_t other_bits;
    uint16_t reload;
  };
  // Both counts make 10 ms: 19968 at 1.9968 MHz and 24576 at 2.4576 MHz. DFh sets every bit except
  // bit 5, so a test of any other bit would pick the wrong count.
  for (const Case& c : {Case{pc98::TimerClock::k1_9968MHz, 0x00, 19968},
                        Case{pc98::TimerClock::k2_4576MHz, 0x00, 24576},
                        Case{pc98::TimerClock::k1_9968MHz, 0x02, 19968},
                        Case{pc98::TimerClock::k2_4576MHz, 0x02, 24576},
                        Case{pc98::TimerClock::k1_9968MHz, 0xDF, 19968},
                        Case{pc98::TimerClock::k2_4576MHz, 0xDF, 24576}}) {
    const uint16_t reload = c.reload;
    SCOPED_TRACE(static_cast<int>(c.other_bits));
    pc98::Settings settings = with_clock(c.clock);
    settings.system_port_bits = c.other_bits;
    IrqRig rig(settings);
    // These start out nonzero so that the checks below can tell that the save cleared them.
    timer_counter_low = 7;
    timer_counter_high = 9;
    timer_installed = 1;
    const pc98::FarPtr old{0x2222, 0x0010};
    rig.mem().set_vector(0x08, old);
    timer_save();
    EXPECT_EQ(timer_reload, reload);
    EXPECT_EQ(timer_old_vector, old);
    EXPECT_EQ(timer_ticks(), 0u);
    EXPECT_EQ(timer_installed, 0);
  }
}

TEST(TimerHook, InstallProgramsTheTimerAndOpensLevelZeroOnly) {
  const std::pair<pc98::TimerClock, uint16_t> clocks[] = {{pc98::TimerClock::k1_9968MHz, 19968},
                                                          {pc98::TimerClock::k2_4576MHz, 24576}};
  for (const auto& [clock, reload] : clocks) {
    // All three have bit 0 set, so opening the level shows: 3Dh becomes 3Ch, FFh becomes FEh and
    // A5h becomes A4h.
    for (uint8_t before : {uint8_t{0x3D}, uint8_t{0xFF}, uint8_t{0xA5}}) {
      SCOPED_TRACE(testing::Message() << reload << " mask " << int(before));
      IrqRig rig(clock);
      timer_save();
      // Written before the clear, so that this write stays out of the expected list.
      pc98::outp(kPortPicMask, before);
      rig.recorder.clear();
      timer_hook(1);
      EXPECT_EQ(timer_installed, 1);
      EXPECT_EQ(rig.vector(0x08), pc98::routine_address(timer_handler));
      EXPECT_EQ(rig.m().pit().count(0), reload);
      EXPECT_EQ(rig.m().pit().mode(0), 3);
      EXPECT_EQ(rig.m().pit().period(), 10 * kMs);
      EXPECT_EQ(rig.mask(), before & 0xFE);
      // The control word 36h selects counter 0, low byte then high byte, mode 3, so it has to come
      // before the two count bytes. 20h to port 00h is the end of interrupt, and the mask goes
      // last, when the vector and the count are already in place.
      const Outs expected = {{0x77, 0x36},
                             {0x71, pc98::lo(reload)},
                             {0x71, pc98::hi(reload)},
                             {0x00, 0x20},
                             {0x02, static_cast<uint8_t>(before & 0xFE)}};
      EXPECT_EQ(rig.recorder.outs(), expected);
      // Everything from the vector to the mask happens with interrupts off.
      const auto& ev = rig.recorder.events;
      ASSERT_FALSE(ev.empty());
      size_t cli = 0;
      while (cli < ev.size() && ev[cli].kind != Kind::Cli) ++cli;
      // Without a Cli in the list the search stops at the end, and the checks that follow would
      // mean nothing.
      ASSERT_LT(cli, ev.size());
      for (size_t i = 0; i < cli; ++i) {
        EXPECT_NE(ev[i].kind, Kind::Out);
        EXPECT_NE(ev[i].kind, Kind::Int);
      }
      size_t sti = cli;
      while (sti < ev.size() && ev[sti].kind != Kind::Sti) ++sti;
      ASSERT_LT(sti, ev.size());
      // From the first Sti onwards no port write or software interrupt may follow, so the whole
      // installation has to fit in a single stretch with interrupts off.
      for (size_t i = sti; i < ev.size(); ++i) {
        EXPECT_NE(ev[i].kind, Kind::Out);
        EXPECT_NE(ev[i].kind, Kind::Int);
      }
    }
  }
}

TEST(TimerHook, SecondInstallRemoveWhenOutAndOtherModesTouchNothing) {
  struct Case {
    const char* name;
    bool install_first;
    std::vector<int16_t> modes;
  };
  const Case cases[] = {
      {"install twice", true, {1}},
      {"remove when out", false, {0}},
      {"other modes, out", false, {2, -1}},
      {"other modes, in", true, {2, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IrqRig rig;
    timer_save();
    if (c.install_first) timer_hook(1);
    const uint16_t installed = timer_installed;
    const pc98::FarPtr vector = rig.vector(0x08);
    rig.recorder.clear();
    for (int16_t mode : c.modes) timer_hook(mode);
    // Not even a Cli is recorded, so the mode and the installed flag are looked at before anything
    // is touched.
    EXPECT_TRUE(rig.recorder.events.empty());
    EXPECT_EQ(timer_installed, installed);
    EXPECT_EQ(rig.vector(0x08), vector);
  }
}

TEST(TimerHook, RemoveWritesTheFixedMaskAndPutsTheVectorBack) {
  for (uint8_t before : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x3C}, uint8_t{0x12}}) {
    SCOPED_TRACE(int(before));
    IrqRig rig;
    const pc98::FarPtr old{0x3333, 0x0020};
    rig.mem().set_vector(0x08, old);
    timer_save();
    timer_hook(1);
    // Replaces the mask the install left, to show that removal ignores it: 12h also ends as 3Dh.
    // Changes made to other mask bits while the hook was in are lost.
    pc98::outp(kPortPicMask, before);
    rig.recorder.clear();
    timer_hook(0);
    EXPECT_EQ(rig.mask(), 0x3D);
    EXPECT_EQ(rig.vector(0x08), old);
    EXPECT_EQ(timer_installed, 0);
    EXPECT_EQ(rig.recorder.outs(), (Outs{{0x02, 0x3D}}));
    // The mask is written without being read.
    EXPECT_TRUE(rig.recorder.of_kind(Kind::In).empty());
  }
}

TEST(TimerHook, SaveAfterInstallAndRemovalStartsAgain) {
  IrqRig rig;
  timer_save();
  timer_hook(1);
  rig.m().spend(35 * kMs);
  EXPECT_GT(timer_ticks(), 0u);
  timer_hook(0);
  // The save must follow the removal. It clears the installed flag and records whatever vector it
  // finds, which with the hook in would be timer_handler itself.
  timer_save();
  EXPECT_EQ(timer_ticks(), 0u);
  timer_hook(1);
  EXPECT_EQ(timer_installed, 1);
  EXPECT_EQ(rig.vector(0x08), pc98::routine_address(timer_handler));
}

TEST(TimerHandler, CountsOneHundredTicksASecondAtEitherClock) {
  for (pc98::TimerClock clock : {pc98::TimerClock::k1_9968MHz, pc98::TimerClock::k2_4576MHz}) {
    IrqRig rig(clock);
    timer_save();
    timer_hook(1);
    // The counter was loaded a few microseconds ago: its 100th run-out
    // falls just inside the next second.
    rig.m().spend(pc98::kNanosPerSecond);
    // One second of 10 ms periods. The count is the same at both clocks because the reload value
    // follows the clock.
    EXPECT_EQ(timer_ticks(), 100u);
    rig.m().spend(pc98::kNanosPerSecond);
    EXPECT_EQ(timer_ticks(), 200u);
    timer_reset();
    EXPECT_EQ(timer_ticks(), 0u);
  }
}

TEST(TimerHandler, ReloadsTheCounterAndEndsTheInterrupt) {
  IrqRig rig;
  timer_save();
  timer_hook(1);
  rig.recorder.clear();
  // Past the first run-out at 10 ms and short of the second at 20 ms, so exactly one interrupt is
  // served.
  rig.m().spend(15 * kMs);
  const auto& ev = rig.recorder.events;
  ASSERT_EQ(rig.recorder.of_kind(Kind::Irq).size(), 1u);
  // 19968 is 4E00h, hence 00h and then 4Eh. The handler reloads the count without a new control
  // word, and the end of interrupt comes last.
  EXPECT_EQ(rig.recorder.outs(), (Outs{{0x71, 0x00}, {0x71, 0x4E}, {0x00, 0x20}}));
  EXPECT_EQ(ev.front().kind, Kind::Irq);
  EXPECT_EQ(ev.front().a, 0);
  EXPECT_EQ(rig.m().pic().in_service(), 0);
  // Unlike vsync_handler, this one never turns interrupts on itself.
  EXPECT_TRUE(rig.recorder.of_kind(Kind::Sti).empty());
}

TEST(TimerHandler, LeavesTheOldHandlerAlone) {
  IrqRig rig;
  bool old_called = false;
  const pc98::FarPtr old{0xD000, 0x0060};
  // Stands at the old vector's address, so a handler that chained to it would set the flag.
  rig.m().register_service(old, [&](pc98::Machine&, pc98::Regs&) { old_called = true; });
  rig.mem().set_vector(0x08, old);
  timer_save();
  timer_hook(1);
  rig.m().spend(50 * kMs);
  EXPECT_FALSE(old_called);
  EXPECT_GE(timer_ticks(), 4u);
}

// The tick installed, the count at 0001FFFFh and the next tick pending
// behind interrupts held off.
void tick_pending_at_the_wrap(IrqRig& rig) {
  timer_save();
  timer_hook(1);
  // Less than one period, so no tick arrives before the count is set by hand.
  rig.m().spend(3 * kMs);
  timer_counter_low = 0xFFFF;
  timer_counter_high = 0x0001;
  pc98::disable();
  // The run-out at 10 ms falls in this stretch and the one at 20 ms does not, so a single tick is
  // left waiting.
  rig.m().spend(10 * kMs);
}

// A tick comes due while the low half is FFFFh. The read holds interrupts
// off across both halves, so it sees the count before the carry, and the
// tick is served as soon as it lets go.
TEST(TimerCounter, ReadRacingTheWrapNeverMixesHalves) {
  IrqRig rig;
  tick_pending_at_the_wrap(rig);
  rig.recorder.clear();
  // A tick between the two halves could give 0002FFFFh or 00010000h, depending on which half was
  // read first. The read also ends with interrupts on although they were off before it, so a
  // caller cannot keep them held off across it.
  EXPECT_EQ(timer_ticks(), 0x0001FFFFu);
  // The read: interrupts off, then on; the tick only after that.
  const auto& ev = rig.recorder.events;
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, Kind::Cli);
  EXPECT_EQ(ev[1].kind, Kind::Sti);
  EXPECT_EQ(ev[2].kind, Kind::Irq);
  EXPECT_EQ(timer_ticks(), 0x00020000u);
}

TEST(TimerCounter, ResetRacingAnIncrementLeavesNoCarryBehind) {
  IrqRig rig;
  tick_pending_at_the_wrap(rig);
  // If the tick came in after the high half was cleared but before the low one, its carry would
  // stay behind and the count would be 00010000h.
  timer_reset();  // the increment comes after it
  EXPECT_EQ(timer_ticks(), 1u);
}

// ---------------------------------------------------------------- retrace

TEST(VsyncHook, InstallAndRemoveChangeOnlyBitTwo) {
  // 5Ah has bit 2 clear already: the install leaves it at 5Ah and the removal makes it 5Eh, with
  // the other bits kept. This differs from the timer, whose removal writes a fixed value.
  for (uint8_t before : {uint8_t{0x3D}, uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
    SCOPED_TRACE(int(before));
    IrqRig rig;
    const pc98::FarPtr old{0x4444, 0x0030};
    rig.mem().set_vector(0x0A, old);
    vsync_save();
    EXPECT_EQ(vsync_old_vector, old);
    pc98::outp(kPortPicMask, before);
    vsync_hook(1);
    EXPECT_EQ(vsync_installed, 1);
    EXPECT_EQ(rig.vector(0x0A), pc98::routine_address(vsync_handler));
    EXPECT_EQ(rig.mask(), before & 0xFB);
    // Opening the mask is not enough: the retrace interrupt has to be armed as well before one can
    // arrive.
    EXPECT_TRUE(rig.m().crt().armed());
    // Starts the removal from the same mask, so that its effect is checked apart from the
    // install's.
    pc98::outp(kPortPicMask, before);
    vsync_hook(0);
    EXPECT_EQ(rig.mask(), before | 0x04);
    EXPECT_EQ(rig.vector(0x0A), old);
    EXPECT_EQ(vsync_installed, 0);
  }
}

TEST(VsyncHook, SecondInstallRemoveWhenOutAndOtherModesTouchNothing) {
  for (bool installed : {false, true}) {
    IrqRig rig;
    vsync_save();
    if (installed) vsync_hook(1);
    const pc98::FarPtr vector = rig.vector(0x0A);
    rig.recorder.clear();
    // Asks for the state the hook is already in.
    vsync_hook(installed ? 1 : 0);
    vsync_hook(2);
    vsync_hook(-1);
    EXPECT_TRUE(rig.recorder.events.empty());
    EXPECT_EQ(rig.vector(0x0A), vector);
    EXPECT_EQ(vsync_installed, installed ? 1 : 0);
  }
}

TEST(VsyncHandler, CountsEveryRetraceAfterTheInstall) {
  IrqRig rig;
  vsync_save();
  vsync_hook(1);
  // Taken after the install, so that earlier retraces are not expected in the count.
  const uint64_t frames = rig.m().frames();
  rig.m().spend(pc98::kNanosPerSecond);
  const uint64_t seen = rig.m().frames() - frames;
  // One second holds 56 or 57 retraces, depending on where in a frame it begins.
  EXPECT_GE(seen, 56u);
  EXPECT_LE(seen, 57u);
  EXPECT_EQ(vsync_count(), seen);
  vsync_reset();
  EXPECT_EQ(vsync_count(), 0u);
}

TEST(VsyncHandler, RearmsTheRetraceEndsTheInterruptAndEnables) {
  IrqRig rig;
  vsync_save();
  vsync_hook(1);
  rig.recorder.clear();
  // A frame lasts a little under 18 ms, so 20 ms is sure to hold one retrace and too short for two
  // in a row.
  rig.m().spend(20 * kMs);
  ASSERT_EQ(rig.recorder.of_kind(Kind::Irq).size(), 1u);
  EXPECT_EQ(rig.recorder.events.front().a, 2);
  // The write to port 64h arms the next retrace. Without it in each interrupt the count would stop
  // after one.
  EXPECT_EQ(rig.recorder.outs(), (Outs{{0x64, 0x00}, {0x00, 0x20}}));
  EXPECT_EQ(rig.recorder.events.back().kind, Kind::Sti);
  EXPECT_TRUE(rig.m().crt().armed());
}

TEST(VsyncCounter, ReadRacingTheWrapNeverMixesHalves) {
  IrqRig rig;
  vsync_save();
  vsync_hook(1);
  vsync_counter_low = 0xFFFF;
  vsync_counter_high = 0;
  pc98::disable();
  rig.m().spend(20 * kMs);  // one retrace pending
  // The pending retrace is served only once this read lets go, so the carry shows in the second
  // read. Halves from both sides of it could have given 0001FFFFh.
  EXPECT_EQ(vsync_count(), 0x0000FFFFu);
  EXPECT_EQ(vsync_count(), 0x00010000u);
}

// Both hooks at once, as the game runs them: the tick and the retrace
// count side by side, and taking them out leaves the mask at 3Dh.
TEST(Hooks, StartUpAndFarewellOrder) {
  IrqRig rig;
  timer_save();
  timer_hook(1);
  vsync_save();
  vsync_hook(1);
  // Bit 0 is the timer's level and bit 2 the retrace's; a clear bit lets the interrupt through.
  EXPECT_EQ(rig.mask() & 0x05, 0);
  rig.m().spend(500 * kMs);
  // 500 ms of 10 ms periods; the retrace bounds below are half of 56 to 57 a second.
  EXPECT_EQ(timer_ticks(), 50u);
  EXPECT_GE(vsync_count(), 28u);
  EXPECT_LE(vsync_count(), 29u);
  // This sets only bit 2, and the timer's removal then writes 3Dh whole. That value has bits 0 and
  // 2 both set, so the two levels end up closed.
  vsync_hook(0);
  timer_hook(0);
  EXPECT_EQ(rig.mask(), 0x3D);
}

}  // namespace
}  // namespace porutanga
