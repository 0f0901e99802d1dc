// The 8253 interval timer: three counters behind ports 71h..77h (and their
// aliases at 3FD9h..3FDFh). Counter 0 drives interrupt level 0; counter 1 is
// the beeper's pitch; counter 2 is programmed by nobody here.
#pragma once

#include <cstdint>

#include "machine/units.hpp"

namespace pc98 {

constexpr uint16_t kPortPitCounter0 = 0x71;
constexpr uint16_t kPortPitCounter1 = 0x73;
constexpr uint16_t kPortPitCounter2 = 0x75;
constexpr uint16_t kPortPitControl = 0x77;
constexpr uint16_t kPortPitCounter0Alias = 0x3FD9;
constexpr uint16_t kPortBeeperCount = 0x3FDB;  // counter 1
constexpr uint16_t kPortPitCounter2Alias = 0x3FDD;
constexpr uint16_t kPortPitControlAlias = 0x3FDF;

constexpr uint64_t kTimerClock1996 = 1996800;  // Hz
constexpr uint64_t kTimerClock2457 = 2457600;
uint64_t timer_clock_hz(TimerClock clock);

class Pit {
 public:
  explicit Pit(TimerClock clock) : clock_hz_(timer_clock_hz(clock)) {}

  struct Loaded {
    bool complete = false;  // the whole count is in (the last byte came)
    bool changed = false;   // counter 0 started over
  };
  // One byte of a counter's count; counter 0 counts from `now` once its
  // count is in, unless it was already running with that count.
  Loaded load(int counter, uint8_t value, uint64_t now);
  // A control word; returns whether it stopped counter 0.
  bool control(uint8_t value);
  void set_count(int counter, uint16_t count) {
    counters_[counter].count = count;
    retime();
  }

  // Counter 0's next tick (kNever when it is not running), and the count of
  // ticks raised since it started. The time is asked for at every step of
  // the program and changes only at a tick or a new count, so it is kept.
  uint64_t next_tick() const { return next_tick_; }
  void tick() {
    ++tick_index_;
    retime();
  }
  uint64_t period() const;  // ns, 0 when counter 0 is not running

  uint16_t count(int counter) const { return counters_[counter].count; }
  uint8_t mode(int counter) const { return counters_[counter].mode; }

 private:
  struct Counter {
    uint8_t mode = 3;
    uint8_t access = 3;  // 1 low only, 2 high only, 3 low then high
    bool high_next = false;
    uint8_t low_latch = 0;
    uint16_t count = 0;  // 0 = not programmed since power-on
  };

  uint64_t clock_hz_;
  Counter counters_[3];
  bool running_ = false;     // counter 0
  uint64_t tick_base_ = 0;   // when counter 0 last started
  uint64_t tick_index_ = 0;  // ticks since then already raised
  uint64_t next_tick_ = kNever;

  void retime() {
    if (!running_) {
      next_tick_ = kNever;
      return;
    }
    const unsigned __int128 count = counters_[0].count == 0 ? 65536 : counters_[0].count;
    const unsigned __int128 t =
        (static_cast<unsigned __int128>(tick_index_) + 1) * count * kNanosPerSecond / clock_hz_;
    next_tick_ = tick_base_ + static_cast<uint64_t>(t);
  }
};

}  // namespace pc98
