// The DOS clock: the date and time set at power-on, run on by machine time.
#pragma once

#include <cstdint>

#include "machine/units.hpp"

namespace pc98 {

class DosClock {
 public:
  explicit DosClock(const DateTime& start);

  // Date and time to the second, at machine time `now`.
  DateTime at(uint64_t now) const;
  static int hundredths(uint64_t now);
  int weekday(uint64_t now) const;  // 0 Sunday

 private:
  DateTime start_;
  int64_t start_seconds_ = 0;  // since 1970-01-01
  // The game reads the time thousands of times a second, while it changes
  // once: the last second's date and time, kept.
  mutable uint64_t kept_second_ = UINT64_MAX;
  mutable DateTime kept_;
  mutable int kept_weekday_ = 0;
};

}  // namespace pc98
