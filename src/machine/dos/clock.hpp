// The DOS clock: the date and time set at power-on, run on by machine time.
#pragma once

#include <cstdint>

#include "machine/host.hpp"

namespace pc98 {

class DosClock {
 public:
  explicit DosClock(const DateTime& start) : start_(start) {}

  // Date and time to the second, at machine time `now`.
  DateTime at(uint64_t now) const;
  static int hundredths(uint64_t now);
  int weekday(uint64_t now) const;  // 0 Sunday

 private:
  DateTime start_;
};

}  // namespace pc98
