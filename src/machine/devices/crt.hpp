// The CRT controller of the 400-line display: frames at 56.42 Hz, the
// retrace status bit of port 60h and the one-shot retrace interrupt armed
// by a write to port 64h.
#pragma once

#include <cstdint>

#include "machine/units.hpp"

namespace pc98 {

constexpr uint16_t kPortCrtStatus = 0x60;  // bit 5 set during retrace
constexpr uint16_t kPortRetraceArm = 0x64;
constexpr uint8_t kCrtRetraceBit = 0x20;

// The retrace occupies the last 40 of the 440 lines.
constexpr uint64_t kRetraceNanos = static_cast<uint64_t>(848ULL * 40 * kNanosPerSecond / kDotClock);

class Crt {
 public:
  // When the retrace of frame `frame` (1 = the first) begins.
  static uint64_t retrace_time(uint64_t frame) {
    const unsigned __int128 t =
        static_cast<unsigned __int128>(frame) * kDotsPerFrame * kNanosPerSecond / kDotClock;
    return static_cast<uint64_t>(t);
  }
  // Asked for at every step of the program, so kept from one retrace to
  // the next.
  uint64_t next_retrace() const { return next_retrace_; }
  // The next retrace begins: one more frame is complete.
  void begin_retrace() {
    ++frames_;
    next_retrace_ = retrace_time(frames_ + 1);
  }
  // The retrace clears the latch; returns whether it was armed, that is
  // whether this retrace raises the interrupt.
  bool take_armed();

  uint8_t status(uint64_t now) const;
  // Returns whether the latch was not armed yet.
  bool arm();

  uint64_t frames() const { return frames_; }
  bool armed() const { return armed_; }

 private:
  uint64_t frames_ = 0;
  uint64_t next_retrace_ = retrace_time(1);
  bool armed_ = false;
};

}  // namespace pc98
