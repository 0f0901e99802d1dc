/*
 * Holds the one-shot latch that arm sets and take_armed clears, and works out the retrace bit from
 * the frames counted.
 */
#include "machine/devices/crt.hpp"

namespace pc98 {

bool Crt::take_armed() {
  if (!armed_) return false;
  armed_ = false;
  return true;
}

uint8_t Crt::status(uint64_t now) const {
  const uint64_t last = retrace_time(frames_);
  // Without the frames_ test power-on would read as a retrace, since retrace_time(0) is 0.
  return (frames_ > 0 && now - last < kRetraceNanos) ? kCrtRetraceBit : 0x00;
}

bool Crt::arm() {
  if (armed_) return false;
  armed_ = true;
  return true;
}

}  // namespace pc98
