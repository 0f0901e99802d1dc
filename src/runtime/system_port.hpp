// The system port's switches that more than one part of the program reads:
// which clock drives the interval timer and the beeper's counter.
#pragma once

#include <cstdint>

namespace porutanga {

constexpr uint16_t kPortSystemSense = 0x42;
// Bit 5 set: the counters run at 1.9968 MHz (clear: 2.4576 MHz). Bits 5
// and 1 together give the beeper's clock class.
constexpr uint8_t kSenseClockBit5 = 0x20;
constexpr uint8_t kSenseClockBit1 = 0x02;
constexpr uint8_t kSenseClockBits = kSenseClockBit5 | kSenseClockBit1;

}  // namespace porutanga
