// The beeper: switched by port C bit 3 of the 8255 (or the keyboard BIOS),
// its pitch counter 1 of the 8253. The machine tells the host each change.
#pragma once

#include <cstdint>

#include "machine/units.hpp"

namespace pc98 {

// Counter 1's count at power-on (and the bell's pitch): 2 kHz at either
// timer clock.
constexpr uint16_t kDefaultBeeperCount1996 = 998;
constexpr uint16_t kDefaultBeeperCount2457 = 1229;

class Beeper {
 public:
  explicit Beeper(TimerClock clock)
      : default_count_(clock == TimerClock::k1_9968MHz ? kDefaultBeeperCount1996
                                                       : kDefaultBeeperCount2457),
        count_(default_count_) {}

  // Both return whether anything changed.
  bool set_on(bool on) {
    if (on_ == on) return false;
    on_ = on;
    return true;
  }
  bool set_count(uint16_t count) {
    if (count_ == count) return false;
    count_ = count;
    return true;
  }

  bool on() const { return on_; }
  uint16_t count() const { return count_; }
  uint16_t default_count() const { return default_count_; }

 private:
  uint16_t default_count_;
  bool on_ = false;
  uint16_t count_;
};

}  // namespace pc98
