/*
 * Runs a whole emulated PC-98 on virtual time and checks what a program would see: interrupts,
 * timer, retrace, keys, beeper, BIOS and DOS calls, traces. A test starts a machine, hooks small
 * handlers or fills registers, moves time with spend or by polling, then compares counters, memory
 * and what the scripted host recorded. The handlers take no arguments, so they report through
 * globals, which have to be reset before a test that counts their calls. Settings and scripted key
 * events belong before the start, because the machine is built from them or meets them as its
 * clock runs. The last test repeats one run and compares the outcomes.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <vector>

#include "machine/internal.hpp"

namespace pc98 {
namespace {

// A host on the virtual clock that can hold key events at given times.
struct ScriptHost : Host {
  struct KeyEvent {
    uint64_t time;
    uint8_t code;
    bool held;
  };
  // Must be in ascending order of time: next only moves forward, so an early event listed behind a
  // later one would be applied late.
  std::vector<KeyEvent> events;
  size_t next = 0;
  uint64_t advances = 0;
  uint64_t frames = 0;
  std::vector<std::pair<uint64_t, uint16_t>> beeps;

  // kNever once the script is used up, so that the minimum taken in advance is then simply the
  // target.
  uint64_t next_event() override { return next < events.size() ? events[next].time : kNever; }
  // Stops at the first key event if that comes before the target, and returns the time really
  // reached. With an event at 5 ms and a target of 40 ms it sets the key and returns 5 ms.
  uint64_t advance(Panel& panel, uint64_t target) override {
    ++advances;
    uint64_t reached = std::min(target, next_event());
    // A loop and not a single test, so that events sharing one time are all applied before the
    // machine runs on.
    while (next < events.size() && events[next].time <= reached) {
      panel.controls().set_key(events[next].code, events[next].held);
      ++next;
    }
    return reached;
  }
  std::vector<ScreenWrites> writes;  // what each frame was told was written
  void frame(Panel& panel) override {
    ++frames;
    writes.push_back(panel.screen().writes);
  }
  // Switching off is recorded as count 0, so one number tells both the pitch and the silence.
  void beeper(uint64_t time, bool on, uint16_t count) override {
    beeps.emplace_back(time, on ? count : 0);
  }
};

struct Recorder : TraceSink {
  std::vector<TraceEvent> events;
  void trace(const TraceEvent& e) override { events.push_back(e); }
};

// The machine is built by start and not by the constructor, so a test can first choose settings or
// queue events in host. The host lives as long as the fixture: a second start within one test
// keeps its earlier records.
class MachineTest : public ::testing::Test {
 protected:
  void start(Settings settings = {}) {
    machine = std::make_unique<Machine>(settings);
    session = std::make_unique<Machine::Session>(*machine, host);
    machine->load("");
  }
  // The session was made from the machine and so goes first. Some tests call this themselves to
  // start again with other settings; the framework's own call afterwards, or one before any start,
  // finds null pointers and does nothing.
  void TearDown() override {
    session.reset();
    machine.reset();
  }
  ScriptHost host;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Machine::Session> session;
};

// Program routines for the tests (interrupt handlers of a fake program).
int g_timer_calls = 0;
int g_retrace_calls = 0;
// Cleared by tests that want level 0 to stay in service after its handler has returned.
bool g_send_eoi = true;
bool g_rearm = true;
std::vector<int> g_order;

void test_timer_handler() {
  ++g_timer_calls;
  g_order.push_back(0);
  if (g_send_eoi) outp(kPortPicCommand, kPicEoi);
}

void test_retrace_handler() {
  ++g_retrace_calls;
  g_order.push_back(2);
  // A retrace request comes once per arming, so without this write the handler runs a single time.
  if (g_rearm) outp(kPortRetraceArm, 0);
  outp(kPortPicCommand, kPicEoi);
}

// The globals outlive each machine; without this, calls counted in one test or loop pass would
// show up in the next.
void reset_handlers() {
  g_timer_calls = 0;
  g_retrace_calls = 0;
  g_send_eoi = true;
  g_rearm = true;
  g_order.clear();
}

// 36h selects counter 0, low byte then high byte, mode 3. The control word stops the counter until
// both bytes are in, so the order of the three writes matters: 19968 is 4E00h and goes out as 00h,
// 4Eh.
void program_timer(Machine& m, uint16_t count) {
  m.out(kPortPitControl, 0x36);
  m.out(kPortPitCounter0, lo(count));
  m.out(kPortPitCounter0, hi(count));
}

void hook(Machine& m, uint8_t vector, Routine r) {
  m.memory().set_vector(vector, routine_address(r));
}

TEST_F(MachineTest, SoftwareInterruptGoesThroughTheVectorTable) {
  start();
  // Point INT 60h at the keyboard BIOS: it must serve key sense from there.
  machine->memory().set_vector(0x60, machine->memory().vector(kIntKeyboardBios));
  // A key code holds its group in the upper bits and its bit in the low three: 34h is group 6, bit
  // 4, hence the 10h expected below.
  machine->set_key(0x34, true);
  Regs r;
  r.ax = word(kBiosKeySense, 6);
  int86x(0x60, r);
  EXPECT_EQ(hi(r.ax), 0x10);
}

TEST_F(MachineTest, VectorLeadingNowhereIsAFaultNamingIt) {
  start();
  machine->memory().set_vector(0x61, FarPtr{0x1234, 0x5678});
  Regs r;
  try {
    int86x(0x61, r);
    FAIL() << "no fault";
  } catch (const MachineFault& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("61h"), std::string::npos) << what;
    EXPECT_NE(what.find("1234:5678"), std::string::npos) << what;
  }
}

// The vector leads to a plain byte in the data segment, with no routine registered for it. The
// interrupt has to come back with AX as it was.
TEST_F(MachineTest, VectorAtAnIretByteReturnsAtOnce) {
  start();
  static const uint8_t stub[2] = {kIretOpcode, kIretOpcode};
  uint16_t off = data_offset(stub, sizeof stub);
  machine->memory().set_vector(0x62, FarPtr{data_segment(), off});
  Regs r;
  r.ax = 0x1234;
  int86x(0x62, r);
  EXPECT_EQ(r.ax, 0x1234);
}

TEST_F(MachineTest, CounterZeroCountSetsTheTickRate) {
  struct Case {
    TimerClock clock;
    uint16_t count;
    uint64_t period;
  };
  // The period is count / clock: 19968 / 1.9968 MHz and 24576 / 2.4576 MHz both give 10 ms, and
  // half the first count gives 5 ms.
  for (Case c : {Case{TimerClock::k1_9968MHz, 19968, 10 * kNanosPerMilli},
                 Case{TimerClock::k2_4576MHz, 24576, 10 * kNanosPerMilli},
                 Case{TimerClock::k1_9968MHz, 9984, 5 * kNanosPerMilli}}) {
    TearDown();
    Settings s;
    s.timer_clock = c.clock;
    start(s);
    reset_handlers();
    hook(*machine, kIrqVectorBase + kIrqTimer, test_timer_handler);
    program_timer(*machine, c.count);
    // Clears bit 0 alone, which lets the timer through and leaves the other levels as they are at
    // power-on.
    machine->out(kPortPicMask, static_cast<uint8_t>(kPicPowerOnMask & ~1));
    EXPECT_EQ(machine->pit().period(), c.period);
    uint64_t t0 = machine->now();
    machine->spend(kNanosPerSecond);
    // Measured and not taken as one second, since spending time may end a little past what was
    // asked; the expected calls follow from the real span.
    uint64_t elapsed = machine->now() - t0;
    EXPECT_EQ(static_cast<uint64_t>(g_timer_calls), elapsed / c.period) << "count " << c.count;
  }
}

TEST_F(MachineTest, MaskedLevelIsHeldUntilUnmasked) {
  start();
  reset_handlers();
  hook(*machine, kIrqVectorBase + kIrqTimer, test_timer_handler);
  program_timer(*machine, 19968);
  machine->out(kPortPicMask, 0xFF);
  // Five ticks of 10 ms fall due here, but they share the one request bit of level 0.
  machine->spend(50 * kNanosPerMilli);
  EXPECT_EQ(g_timer_calls, 0);
  EXPECT_EQ(machine->pic().requests() & 1, 1);
  machine->out(kPortPicMask, 0xFE);
  EXPECT_EQ(g_timer_calls, 1);  // the held request, once: requests do not queue
}

// The level is unmasked here, and the processor's own flag holds it back. Two ticks pass in 25 ms
// and merge into one request, which is delivered before enable returns.
TEST_F(MachineTest, InterruptFlagHoldsDeliveryUntilSti) {
  start();
  reset_handlers();
  hook(*machine, kIrqVectorBase + kIrqTimer, test_timer_handler);
  program_timer(*machine, 19968);
  machine->out(kPortPicMask, 0xFE);
  disable();
  machine->spend(25 * kNanosPerMilli);
  EXPECT_EQ(g_timer_calls, 0);
  enable();
  EXPECT_EQ(g_timer_calls, 1);
}

TEST_F(MachineTest, HandlerWithoutEoiBlocksItsLevel) {
  start();
  reset_handlers();
  g_send_eoi = false;
  hook(*machine, kIrqVectorBase + kIrqTimer, test_timer_handler);
  program_timer(*machine, 19968);
  machine->out(kPortPicMask, 0xFE);
  machine->spend(100 * kNanosPerMilli);
  EXPECT_EQ(g_timer_calls, 1);
  EXPECT_EQ(machine->pic().in_service() & 1, 1);
  // Ending the interrupt lets the held request in. That call sends no end of interrupt either, so
  // the level is blocked again and the next 10 ms bring the total to 2, not 3.
  machine->out(kPortPicCommand, kPicEoi);
  machine->spend(10 * kNanosPerMilli);
  EXPECT_EQ(g_timer_calls, 2);
}

TEST_F(MachineTest, LevelInServiceBlocksLowerPriority) {
  start();
  reset_handlers();
  g_send_eoi = false;
  hook(*machine, kIrqVectorBase + kIrqTimer, test_timer_handler);
  hook(*machine, kIrqVectorBase + kIrqRetrace, test_retrace_handler);
  program_timer(*machine, 19968);
  machine->out(kPortRetraceArm, 0);
  // FAh has bits 0 and 2 clear: timer and retrace are both let through, so only the priority can
  // hold the retrace back.
  machine->out(kPortPicMask, 0xFA);
  machine->spend(100 * kNanosPerMilli);
  // Level 0 never acknowledged: level 2 can never come.
  EXPECT_EQ(g_timer_calls, 1);
  EXPECT_EQ(g_retrace_calls, 0);
}

TEST_F(MachineTest, RetraceComesOncePerArming) {
  start();
  reset_handlers();
  hook(*machine, kIrqVectorBase + kIrqRetrace, test_retrace_handler);
  machine->out(kPortPicMask, 0xFB);
  machine->out(kPortRetraceArm, 0);
  // Re-armed by the handler: one per frame, 56.42 a second.
  machine->spend(kNanosPerSecond);
  EXPECT_EQ(g_retrace_calls, 56);
  EXPECT_EQ(machine->frames(), 56u);
  g_rearm = false;
  machine->spend(kNanosPerSecond);
  EXPECT_EQ(g_retrace_calls, 57);  // the one already armed, then no more
  // Frames go on without the interrupt: two seconds at 56.42 a second make 112 whole ones.
  EXPECT_EQ(host.frames, 112u);
}

template <size_t N>
std::vector<int> marked(const std::bitset<N>& bits) {
  // Turns the set bits into a list of their indices, so that a failed comparison names the rows or
  // lines.
  std::vector<int> at;
  for (size_t i = 0; i < N; ++i) {
    if (bits[i]) at.push_back(static_cast<int>(i));
  }
  return at;
}

// A frame is told the text rows and graphics lines that pokes changed,
// nothing past the screen's bytes, and the next frame starts afresh.
TEST_F(MachineTest, AFrameIsToldTheTextRowsAndGraphicsLinesWritten) {
  start();
  // Lets frames pass first, so that whatever starting the machine wrote has already been told and
  // is not counted with the pokes.
  machine->spend(kNanosPerSecond / 10);
  const size_t seen = host.writes.size();
  // A text cell takes two bytes, so this is row 3, column 5. The pokes at kTextBytes + 10 and
  // kPlaneBytes + 3 lie past the screen and must mark nothing.
  machine->poke8(kTextVramSegment, 2 * (3 * kTextColumns + 5), 'A');
  machine->poke8(kTextAttrSegment, 2 * (7 * kTextColumns), 0x41);
  machine->poke8(kTextVramSegment, kTextBytes + 10, 'B');
  machine->poke16(kPlaneRedSegment, 123 * 80 + 4, 0xFFFF);
  machine->poke8(kPlaneIntensitySegment, 399 * 80 + 79, 1);
  machine->poke8(kPlaneGreenSegment, kPlaneBytes + 3, 1);
  // A retrace may have come between the pokes: what it was told counts too.
  ScreenWrites told = machine->frame_writes();
  for (size_t i = seen; i < host.writes.size(); ++i) {
    told.text_rows |= host.writes[i].text_rows;
    told.graphics_lines |= host.writes[i].graphics_lines;
  }
  EXPECT_EQ(marked(told.text_rows), (std::vector<int>{3, 7}));
  EXPECT_EQ(marked(told.graphics_lines), (std::vector<int>{123, 399}));
  const size_t frames = host.writes.size();
  // Nearly three frames long, so at least two are drawn. The first may still carry the pokes; the
  // last one has to be empty.
  machine->spend(kNanosPerSecond / 20);
  ASSERT_GT(host.writes.size(), frames + 1);
  EXPECT_TRUE(host.writes.back().text_rows.none());
  EXPECT_TRUE(host.writes.back().graphics_lines.none());
}

TEST_F(MachineTest, RetraceRateOverTenSeconds) {
  start();
  machine->spend(10 * kNanosPerSecond);
  // 21.0526 MHz / (848 x 440) = 56.4248 Hz
  EXPECT_EQ(machine->frames(), 564u);
}

TEST_F(MachineTest, KeyMatrixShowsInTheBiosTableAndKeySense) {
  start();
  machine->set_key(0x34, true);  // SPACE
  machine->set_key(0x35, true);  // XFER
  // The table has a byte per key group: 34h and 35h are bits 4 and 5 of group 6, which makes 30h.
  EXPECT_EQ(machine->memory().read8(kBiosDataSegment, kKeyStateTable + 6), 0x30);
  Regs r;
  r.ax = word(kBiosKeySense, 6);
  int86x(kIntKeyboardBios, r);
  EXPECT_EQ(hi(r.ax), 0x30);
  r.ax = word(kBiosKeySense, 7);
  int86x(kIntKeyboardBios, r);
  EXPECT_EQ(hi(r.ax), 0x00);
  machine->release_all_keys();
  r.ax = word(kBiosKeySense, 6);
  int86x(kIntKeyboardBios, r);
  EXPECT_EQ(hi(r.ax), 0x00);
}

// Only presses that make a character are typed: the release and SHIFT itself add nothing, so five
// changes leave three characters. SHIFT is still held at RETURN, which gives 0Dh all the same.
TEST_F(MachineTest, KeyPressTypesIntoTheTypeAheadBuffer) {
  start();
  machine->set_key(0x1D, true);  // A
  machine->set_key(0x1D, false);
  machine->set_key(0x70, true);  // SHIFT
  machine->set_key(0x1D, true);
  machine->set_key(0x1C, true);  // RETURN
  ASSERT_EQ(machine->keyboard().type_ahead().size(), 3u);
  EXPECT_EQ(machine->keyboard().type_ahead()[0], 'a');
  EXPECT_EQ(machine->keyboard().type_ahead()[1], 'A');
  EXPECT_EQ(machine->keyboard().type_ahead()[2], 0x0D);
  Regs r;
  r.ax = word(kDosFlushAndInput, 0);
  int86x(kIntDos, r);
  EXPECT_TRUE(machine->keyboard().type_ahead().empty());
}

TEST_F(MachineTest, BeeperCountAndSwitch) {
  start();
  EXPECT_EQ(machine->beeper_count(), 998);
  // The count goes in low byte first: BAh, then 11h, make 11BAh.
  machine->out(kPortBeeperCount, 0xBA);
  machine->out(kPortBeeperCount, 0x11);
  EXPECT_EQ(machine->beeper_count(), 0x11BA);
  EXPECT_FALSE(machine->beeper_on());
  Regs r;
  r.ax = word(kBiosBuzzerOn, 0);
  int86x(kIntKeyboardBios, r);
  EXPECT_TRUE(machine->beeper_on());
  machine->out(kPortSystemControl, kBuzzerOff);
  EXPECT_FALSE(machine->beeper_on());
  machine->out(kPortSystemControl, kBuzzerOn);
  EXPECT_TRUE(machine->beeper_on());
  // The same count again is no change for the host to hear.
  size_t before = host.beeps.size();
  machine->out(kPortBeeperCount, 0xBA);
  machine->out(kPortBeeperCount, 0x11);
  EXPECT_EQ(host.beeps.size(), before);
}

TEST_F(MachineTest, SystemPortTellsTheTimerClock) {
  Settings s;
  start(s);
  EXPECT_EQ(machine->in(kPortSystem)&0x22, 0x20);
  TearDown();
  s.timer_clock = TimerClock::k2_4576MHz;
  start(s);
  EXPECT_EQ(machine->in(kPortSystem)&0x22, 0x00);
  // The power-on count follows the clock: 1229 / 998 is about 2.4576 / 1.9968, so the pitch stays
  // the same.
  EXPECT_EQ(machine->beeper_count(), 1229);
}

TEST_F(MachineTest, IdlePollsSkipToTheNextEvent) {
  start();
  uint64_t t0 = machine->now();
  Regs r;
  // Polling the same way twice with nothing changed: time jumps to the
  // next due event (a retrace at the latest) instead of crawling there in
  // microseconds. Three polls are not yet a wait.
  for (int i = 0; i < 3; ++i) {
    r.ax = word(kDosFlushAndInput, 0);
    int86x(kIntDos, r);
  }
  EXPECT_LT(machine->now() - t0, kNanosPerMilli);
  // The fourth poll alike completes the wait, so this call alone carries the time to the next
  // event.
  r.ax = word(kDosFlushAndInput, 0);
  int86x(kIntDos, r);
  const uint64_t frame_ns = kNanosPerSecond * 10 / 564;  // 56.4 Hz
  EXPECT_GT(machine->now() - t0, kNanosPerMilli);
  EXPECT_LE(machine->now() - t0, frame_ns + kNanosPerMilli);
  uint64_t polls = 0;
  while (machine->now() < kNanosPerSecond) {
    r.ax = word(kDosFlushAndInput, 0);
    int86x(kIntDos, r);
    ++polls;
  }
  // One skip per frame (four polls make a wait), not tens of thousands.
  EXPECT_LT(polls, 300u);
}

TEST_F(MachineTest, TheSameKeyGroupReadTwiceIsNoWait) {
  // The play step reads one key group twice in a row to see SPACE change
  // between the reads: time must not jump between them.
  start();
  Regs r;
  pokeb(kTextVramSegment, 0, 0x41);  // a change: what came before is forgotten
  uint64_t t0 = machine->now();
  for (int i = 0; i < 2; ++i) {
    r.ax = word(kBiosKeySense, 6);
    int86x(kIntKeyboardBios, r);
  }
  EXPECT_LT(machine->now() - t0, 100 * kNanosPerMicro);
}

TEST_F(MachineTest, IdleWakesForAKeyEventAtItsTime) {
  host.events.push_back({123456789, 0x1C, true});
  // The event is queued before the start, so the machine can know of it when it looks for the next
  // due time.
  start();
  Regs r;
  uint8_t state = 0;
  while (state == 0) {
    r.ax = word(kBiosKeySense, 3);
    int86x(kIntKeyboardBios, r);
    state = hi(r.ax);
  }
  EXPECT_EQ(state, 0x10);
  // The subtraction is unsigned: waking too early would wrap to a huge number and fail as surely
  // as waking too late.
  EXPECT_LT(machine->now() - 123456789, 100 * kNanosPerMicro);
}

TEST_F(MachineTest, DosAllocatesFromTheArenaAndRefusesWhenFull) {
  Settings s;
  // 8 KB / 16 bytes is 200h paragraphs. The first 140h leave C0h, so the second request fails and
  // BX tells the C0h still to be had.
  s.dos_free_kb = 8;  // 512 paragraphs
  start(s);
  Regs r;
  r.ax = word(kDosAllocate, 0);
  r.bx = 0x140;
  int86x(kIntDos, r);
  EXPECT_FALSE(r.carry);
  uint16_t first = r.ax;
  r = Regs{};
  r.ax = word(kDosAllocate, 0);
  r.bx = 0x140;
  int86x(kIntDos, r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, kDosErrorNoMemory);
  EXPECT_EQ(r.bx, 0x200 - 0x140);
  EXPECT_GT(first, machine->data_segment());
}

TEST_F(MachineTest, DosClockRunsFromTheStartTimeAcrossMidnight) {
  Settings s;
  s.start = DateTime{1999, 12, 31, 23, 59, 58};
  start(s);
  // 23:59:58 and three seconds is 00:00:01 on the next day, so day, month, year and weekday all
  // have to roll over.
  machine->spend(3 * kNanosPerSecond);
  Regs r;
  r.ax = word(kDosGetDate, 0);
  int86x(kIntDos, r);
  EXPECT_EQ(r.cx, 2000);
  EXPECT_EQ(r.dx, 0x0101);
  EXPECT_EQ(lo(r.ax), 6);  // a Saturday
  r.ax = word(kDosGetTime, 0);
  int86x(kIntDos, r);
  EXPECT_EQ(r.cx, 0x0000);
  EXPECT_EQ(hi(r.dx), 1);
}

TEST_F(MachineTest, DosVectorsGetAndSet) {
  start();
  Regs r;
  r.ax = word(kDosSetVector, 0x23);
  r.ds = 0x1234;
  r.dx = 0x5678;
  int86x(kIntDos, r);
  r = Regs{};
  r.ax = word(kDosGetVector, 0x23);
  int86x(kIntDos, r);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
  // The vector set through DOS is the one in low memory: four bytes each, offset first, so 23h has
  // its offset at 8Ch.
  EXPECT_EQ(machine->memory().read16(0, 0x23 * 4), 0x5678);
}

// The exit call leaves int86x by an exception carrying AL as the status; coming back from it is
// the failure.
TEST_F(MachineTest, ExitEndsTheRunWithItsStatus) {
  start();
  Regs r;
  r.ax = word(kDosExit, 7);
  try {
    int86x(kIntDos, r);
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 7);
  }
}

TEST_F(MachineTest, BellSoundsAndWaits) {
  start();
  uint64_t t0 = machine->now();
  Regs r;
  r.ax = word(kDosConsoleOutput, 0);
  r.dx = 0x07;
  int86x(kIntDos, r);
  EXPECT_GE(machine->now() - t0, cost::kBellOn + cost::kBellGap);
  ASSERT_GE(host.beeps.size(), 2u);
  // Counted from the end, since the host may have heard changes before the bell: the last two are
  // on at 998, then off.
  EXPECT_EQ(host.beeps[host.beeps.size() - 2].second, 998);
  EXPECT_EQ(host.beeps.back().second, 0);
}

TEST_F(MachineTest, TraceReportsTheProgramsCalls) {
  start();
  Recorder rec;
  // Attached after the start, so that only the calls below are recorded and their number can be
  // checked exactly.
  machine->set_trace(&rec);
  outp(kPortPicMask, 0xFE);
  (void)inp(kPortSystem);
  pokeb(0xA000, 2, 0x41);
  disable();
  enable();
  Regs r;
  r.ax = word(kBiosKeySense, 0);
  int86x(kIntKeyboardBios, r);
  // The recorder is a local and goes before the machine does, so the machine must let go of it
  // here.
  machine->set_trace(nullptr);
  ASSERT_EQ(rec.events.size(), 6u);
  EXPECT_EQ(rec.events[0].kind, TraceEvent::Kind::Out);
  EXPECT_EQ(rec.events[0].a, kPortPicMask);
  EXPECT_EQ(rec.events[1].kind, TraceEvent::Kind::In);
  EXPECT_EQ(rec.events[1].value, 0x20);
  EXPECT_EQ(rec.events[2].kind, TraceEvent::Kind::WriteByte);
  EXPECT_EQ(rec.events[3].kind, TraceEvent::Kind::Cli);
  EXPECT_EQ(rec.events[4].kind, TraceEvent::Kind::Sti);
  EXPECT_EQ(rec.events[5].kind, TraceEvent::Kind::Int);
  EXPECT_EQ(rec.events[5].a, kIntKeyboardBios);
}

// The same inputs give the same machine, bit for bit.
struct RunOutcome {
  uint64_t now;
  uint64_t frames;
  int timer_calls;
  std::vector<uint8_t> text;
  std::vector<std::pair<uint64_t, uint16_t>> beeps;
};

RunOutcome run_once() {
  ScriptHost h;
  h.events = {{5 * kNanosPerMilli, 0x34, true}, {40 * kNanosPerMilli, 0x34, false}};
  Machine m(Settings{});
  Machine::Session s(m, h);
  m.load("");
  // The call counter is shared by both runs; without the reset the second would report the sum of
  // the two.
  reset_handlers();
  hook(m, kIrqVectorBase + kIrqTimer, test_timer_handler);
  program_timer(m, 19968);
  m.out(kPortPicMask, 0xFE);
  Regs r;
  for (int i = 0; i < 2000; ++i) {
    r.ax = word(kBiosKeySense, 6);
    int86x(kIntKeyboardBios, r);
    // Prints a star for each poll that finds SPACE held, between 5 and 40 ms, so a shift in timing
    // also shows in the text compared.
    if (hi(r.ax) != 0) {
      r.ax = word(kDosConsoleOutput, 0);
      r.dx = '*';
      int86x(kIntDos, r);
    }
  }
  return RunOutcome{m.now(), m.frames(), g_timer_calls,
                    std::vector<uint8_t>(m.text_chars(), m.text_chars() + kTextBytes), h.beeps};
}

// A vector leads wherever it points at each interrupt: to the service
// registered there last, to another address when it is set anew, and back.
TEST_F(MachineTest, AVectorLeadsToWhatIsThereNow) {
  start();
  const FarPtr first{0xD000, 0x0010}, second{0xD000, 0x0020};
  std::vector<int> calls;
  machine->register_service(first, [&calls](Machine&, Regs&) { calls.push_back(1); });
  machine->register_service(second, [&calls](Machine&, Regs&) { calls.push_back(2); });
  constexpr uint8_t kVector = 0x60;
  Regs regs;
  machine->memory().set_vector(kVector, first);
  machine->raise(kVector, regs);
  machine->raise(kVector, regs);
  // Replaces the service while the vector stays as it was: the next interrupt must find the new
  // one and not a remembered lookup.
  machine->register_service(first, [&calls](Machine&, Regs&) { calls.push_back(3); });
  machine->raise(kVector, regs);
  machine->memory().set_vector(kVector, second);
  machine->raise(kVector, regs);
  machine->memory().set_vector(kVector, first);
  machine->raise(kVector, regs);
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 3, 2, 3}));
}

TEST(MachineDeterminism, SameInputsSameMachine) {
  RunOutcome a = run_once();
  RunOutcome b = run_once();
  EXPECT_EQ(a.now, b.now);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.timer_calls, b.timer_calls);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.beeps, b.beeps);
  // Two runs in which the timer never fired would also agree; this makes sure that interrupts took
  // part.
  EXPECT_GT(a.timer_calls, 0);
}

}  // namespace
}  // namespace pc98
