#include "machine/devices/crt.hpp"

#include "machine/host.hpp"

namespace pc98 {

namespace {

// 400-line display: dot clock 21.0526 MHz, 848 dots by 440 lines a frame.
constexpr uint64_t kDotClock = 21052600;
constexpr uint64_t kDotsPerFrame = 848 * 440;
// The retrace occupies the last 40 of the 440 lines.
constexpr uint64_t kRetraceNanos = static_cast<uint64_t>(848ULL * 40 * kNanosPerSecond / kDotClock);

}  // namespace

uint64_t Crt::retrace_time(uint64_t frame) {
  const unsigned __int128 t =
      static_cast<unsigned __int128>(frame) * kDotsPerFrame * kNanosPerSecond / kDotClock;
  return static_cast<uint64_t>(t);
}

bool Crt::take_armed() {
  if (!armed_) return false;
  armed_ = false;
  return true;
}

uint8_t Crt::status(uint64_t now) const {
  const uint64_t last = retrace_time(frames_);
  return (frames_ > 0 && now - last < kRetraceNanos) ? kCrtRetraceBit : 0x00;
}

bool Crt::arm() {
  if (armed_) return false;
  armed_ = true;
  return true;
}

}  // namespace pc98
