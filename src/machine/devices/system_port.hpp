// The 8255 system port: port B (42h) tells the timer clock, port C (35h)
// holds the buzzer inhibit bit, which port 37h sets and resets.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/units.hpp"

namespace pc98 {

constexpr uint16_t kPortSystemPortC = 0x35;    // 8255 port C (read)
constexpr uint16_t kPortSystemControl = 0x37;  // 8255 port C bit set/reset
constexpr uint16_t kPortSystem = 0x42;         // 8255 port B: bit 5 set = 1.9968 MHz

constexpr uint8_t kBuzzerOn = 0x06;        // port C bit 3 (buzzer inhibit) reset
constexpr uint8_t kBuzzerOff = 0x07;       // port C bit 3 set
constexpr uint8_t kSystemClockBit = 0x20;  // port 42h: 1.9968 MHz timer clock
constexpr uint8_t kBuzzerInhibitBit = 0x08;

class SystemPort {
 public:
  explicit SystemPort(const Settings& settings);

  uint8_t port_b() const { return port_b_; }
  static uint8_t port_c(bool buzzer_on) { return buzzer_on ? 0x00 : kBuzzerInhibitBit; }
  // A control word written to 37h: the buzzer's new state when it sets or
  // resets bit 3 of port C, nothing otherwise.
  static std::optional<bool> buzzer_control(uint8_t value);

 private:
  uint8_t port_b_;
};

}  // namespace pc98
