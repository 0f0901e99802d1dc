// The 8259 interrupt controller (master): request, mask and in-service
// registers behind ports 00h and 02h.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr uint16_t kPortPicCommand = 0x00;
constexpr uint16_t kPortPicMask = 0x02;

constexpr uint8_t kPicEoi = 0x20;
constexpr uint8_t kPicPowerOnMask = 0x3D;  // levels 1, 6 and 7 open, as DOS leaves it

// Interrupt levels of the master 8259 and their vectors.
constexpr int kIrqTimer = 0;
constexpr int kIrqKeyboard = 1;
constexpr int kIrqRetrace = 2;
constexpr uint8_t kIrqVectorBase = 0x08;

class Pic {
 public:
  // The changing calls return whether a register changed.
  bool request(int level) {
    const auto bit = static_cast<uint8_t>(1u << level);
    if ((irr_ & bit) != 0) return false;
    irr_ |= bit;
    return true;
  }
  // The level to deliver now, or -1: the highest-priority request that is
  // unmasked, unless a level of equal or higher priority is in service.
  int deliverable() const {
    const auto pending = static_cast<uint8_t>(irr_ & ~mask_);
    if (pending == 0) return -1;
    int level = 0;
    while ((pending & (1u << level)) == 0) ++level;
    // A level in service blocks itself and every level of lower priority.
    if ((isr_ & ((2u << level) - 1)) != 0) return -1;
    return level;
  }
  // The processor takes the level: its request goes into service.
  void acknowledge(int level) {
    irr_ = static_cast<uint8_t>(irr_ & ~(1u << level));
    isr_ = static_cast<uint8_t>(isr_ | (1u << level));
  }

  uint8_t read(uint16_t port) const;
  bool write(uint16_t port, uint8_t value);

  uint8_t mask() const { return mask_; }
  uint8_t in_service() const { return isr_; }
  uint8_t requests() const { return irr_; }

 private:
  uint8_t mask_ = kPicPowerOnMask;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
};

}  // namespace pc98
