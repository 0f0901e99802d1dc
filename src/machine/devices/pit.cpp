/*
 * Turns bytes written to the timer into counts. control chooses how load reads the bytes that
 * follow; load assembles the count and, for counter 0, sets the start from which retime derives
 * each tick.
 */
#include "machine/devices/pit.hpp"

#include "machine/services.hpp"

namespace pc98 {

uint64_t timer_clock_hz(TimerClock clock) {
  return clock == TimerClock::k1_9968MHz ? kTimerClock1996 : kTimerClock2457;
}

bool Pit::control(uint8_t value) {
  const int counter = value >> 6;
  if (counter == 3) return false;  // read-back: nothing to latch for anyone here
  const int access = (value >> 4) & 3;
  if (access == 0) return false;  // counter latch
  Counter& c = counters_[counter];
  c.access = static_cast<uint8_t>(access);
  c.mode = static_cast<uint8_t>((value >> 1) & 7);
  // Forgets a half-written count, so the next byte is taken as a low byte again.
  c.high_next = false;
  if (counter != 0) return false;
  // A control word stops counter 0 until its new count is loaded.
  const bool was = running_;
  running_ = false;
  retime();
  return was;
}

Pit::Loaded Pit::load(int counter, uint8_t value, uint64_t now) {
  Counter& c = counters_[counter];
  uint16_t count = 0;
  switch (c.access) {
    case 1:
      count = value;
      break;
    case 2:
      count = static_cast<uint16_t>(value << 8);
      break;
    default:
      if (!c.high_next) {
        c.low_latch = value;
        c.high_next = true;
        return {};
      }
      c.high_next = false;
      // 00h and then 4Eh make 4E00h, or 19968.
      count = word(value, c.low_latch);
      break;
  }
  Loaded loaded;
  loaded.complete = true;
  const bool same = c.count == count;
  c.count = count;
  // Reloading the same count while running keeps the phase, so a handler that rewrites it at each
  // tick does not delay the next one.
  if (counter == 0 && (!running_ || !same)) {
    running_ = true;
    tick_base_ = now;
    tick_index_ = 0;
    loaded.changed = true;
  }
  retime();
  return loaded;
}

uint64_t Pit::period() const {
  if (!running_) return 0;
  // A count of 0 stands for 65536, the longest period.
  const uint64_t count = counters_[0].count == 0 ? 65536 : counters_[0].count;
  // 19968 at 1996800 Hz gives 10,000,000 ns, or 100 Hz.
  return count * kNanosPerSecond / clock_hz_;
}

}  // namespace pc98
