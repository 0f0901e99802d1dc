#include "machine/devices/system_port.hpp"

namespace pc98 {

namespace {

constexpr uint8_t kControlModeSet = 0x80;  // a mode word, not a bit set/reset
constexpr int kBuzzerInhibitNumber = 3;    // bit 3 of port C

}  // namespace

// Besides its clock bit the port reads what the settings say: the other
// bits differ between models.
SystemPort::SystemPort(const Settings& settings)
    : port_b_(static_cast<uint8_t>(
          (settings.system_port_bits & ~kSystemClockBit) |
          (settings.timer_clock == TimerClock::k1_9968MHz ? kSystemClockBit : 0x00))) {}

std::optional<bool> SystemPort::buzzer_control(uint8_t value) {
  if ((value & kControlModeSet) != 0 || ((value >> 1) & 7) != kBuzzerInhibitNumber) {
    return std::nullopt;
  }
  return (value & 1) == 0;  // inhibit reset: the buzzer sounds
}

}  // namespace pc98
