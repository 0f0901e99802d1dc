// Interrupt hooks and counters: the 100 Hz tick, the retrace count, and the
// handlers that keep vectors 05h and 23h quiet while the game runs.
#include "irq/irq.hpp"

#include "runtime/dos.hpp"

namespace porutanga {

uint16_t timer_reload = 0;
uint16_t timer_installed = 0;
uint16_t vsync_installed = 0;
pc98::FarPtr vec05_old_vector, vec23_old_vector, timer_old_vector, vsync_old_vector;
uint16_t vec05_saved = 0, vec23_saved = 0;
uint16_t timer_counter_low = 0, timer_counter_high = 0;
uint16_t vsync_counter_low = 0, vsync_counter_high = 0;

namespace {

// The value written to re-arm the retrace interrupt carries no meaning.
constexpr uint8_t kRetraceResetValue = 0x00;

// The pause that the 8253 wants between two writes to it. Every seam-1 call
// is already at least one instruction apart from the next, so nothing is
// added; the calls mark where the original waited.
void pit_pause() {}

// The two halves of a counter change only in their handler; with
// interrupts held off for both accesses a read never mixes halves.
uint32_t read_counter(const uint16_t& low, const uint16_t& high) {
  pc98::disable();
  const uint16_t l = low;
  const uint16_t h = high;
  pc98::enable();
  return (static_cast<uint32_t>(h) << 16) | l;
}

void reset_counter(uint16_t& low, uint16_t& high) {
  pc98::disable();
  low = 0;
  high = 0;
  pc98::enable();
}

void count(uint16_t& low, uint16_t& high) {
  ++low;
  if (low == 0) ++high;
}

// A vector switch with 1: back to what the save found, whatever it was.
// Before any save there is nothing to go back to, and the vector stays.
void restore_vector(uint8_t vector, pc98::FarPtr old, uint16_t saved) {
  if (saved == 0) return;
  dos_set_vector(vector, old);
}

}  // namespace

void vec05_null_handler() {
  // Nothing to do: the registers and flags of the interrupted code stay as
  // they were.
}

void vec23_null_handler() {
  // Ctrl-C seen by DOS: ignored, the console call carries on.
}

void vec05_save() {
  vec05_old_vector = dos_get_vector(kVectorNull05);
  vec05_saved = 1;
}

void vec05_set(int16_t mode) {
  if (mode == 0) {
    dos_set_vector(kVectorNull05, pc98::routine_address(vec05_null_handler));
  } else if (mode == 1) {
    restore_vector(kVectorNull05, vec05_old_vector, vec05_saved);
  }
}

void vec23_save() {
  vec23_old_vector = dos_get_vector(kVectorBreak);
  vec23_saved = 1;
}

void vec23_set(int16_t mode) {
  if (mode == 0) {
    dos_set_vector(kVectorBreak, pc98::routine_address(vec23_null_handler));
  } else if (mode == 1) {
    restore_vector(kVectorBreak, vec23_old_vector, vec23_saved);
  }
}

void timer_save() {
  const uint8_t clock = pc98::inp(kPortSystemSense) & kSenseClockBits;
  timer_old_vector = dos_get_vector(kVectorTimer);
  timer_reload = (clock & kSenseClockBit5) != 0 ? kTimerReload1996kHz : kTimerReload2457kHz;
  timer_counter_low = 0;
  timer_counter_high = 0;
  timer_installed = 0;
}

void timer_hook(int16_t mode) {
  if (mode == 1 && timer_installed == 0) {
    const uint8_t low = pc98::lo(timer_reload);
    const uint8_t high = pc98::hi(timer_reload);
    pc98::disable();
    dos_set_vector(kVectorTimer, pc98::routine_address(timer_handler));
    pc98::outp(kPortPitControl, kPitCounter0SquareWave);
    pit_pause();
    pc98::outp(kPortPitCounter0, low);
    pit_pause();
    pc98::outp(kPortPitCounter0, high);
    pc98::outp(kPortPicCommand, kPicEndOfInterrupt);
    // Open level 0 and leave the others as they are.
    const auto mask = static_cast<uint8_t>(pc98::inp(kPortPicMask) & ~kPicMaskTimer);
    pc98::outp(kPortPicMask, mask);
    pc98::enable();
    timer_installed = 1;
  } else if (mode == 0 && timer_installed == 1) {
    pc98::disable();
    pc98::outp(kPortPicMask, kPicMaskAfterTimer);
    dos_set_vector(kVectorTimer, timer_old_vector);
    pc98::enable();
    timer_installed = 0;
  }
}

uint32_t timer_ticks() { return read_counter(timer_counter_low, timer_counter_high); }

void timer_reset() { reset_counter(timer_counter_low, timer_counter_high); }

void timer_handler() {
  // Entered with interrupts off; they stay off until the return.
  count(timer_counter_low, timer_counter_high);
  pc98::outp(kPortPitCounter0, pc98::lo(timer_reload));
  pit_pause();
  pc98::outp(kPortPitCounter0, pc98::hi(timer_reload));
  pc98::outp(kPortPicCommand, kPicEndOfInterrupt);
}

void vsync_save() {
  vsync_old_vector = dos_get_vector(kVectorRetrace);
  vsync_counter_low = 0;
  vsync_counter_high = 0;
  vsync_installed = 0;
}

void vsync_hook(int16_t mode) {
  if (mode == 1 && vsync_installed == 0) {
    pc98::disable();
    dos_set_vector(kVectorRetrace, pc98::routine_address(vsync_handler));
    const auto mask = static_cast<uint8_t>(pc98::inp(kPortPicMask) & ~kPicMaskRetrace);
    pc98::outp(kPortPicMask, mask);
    pc98::outp(kPortRetraceReset, kRetraceResetValue);
    pc98::enable();
    vsync_installed = 1;
  } else if (mode == 0 && vsync_installed == 1) {
    pc98::disable();
    const auto mask = static_cast<uint8_t>(pc98::inp(kPortPicMask) | kPicMaskRetrace);
    pc98::outp(kPortPicMask, mask);
    dos_set_vector(kVectorRetrace, vsync_old_vector);
    pc98::enable();
    vsync_installed = 0;
  }
}

uint32_t vsync_count() { return read_counter(vsync_counter_low, vsync_counter_high); }

void vsync_reset() { reset_counter(vsync_counter_low, vsync_counter_high); }

void vsync_handler() {
  count(vsync_counter_low, vsync_counter_high);
  pc98::outp(kPortRetraceReset, kRetraceResetValue);
  pc98::outp(kPortPicCommand, kPicEndOfInterrupt);
  pc98::enable();
}

}  // namespace porutanga
