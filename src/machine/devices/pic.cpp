#include "machine/devices/pic.hpp"

namespace pc98 {

bool Pic::request(int level) {
  const auto bit = static_cast<uint8_t>(1u << level);
  if ((irr_ & bit) != 0) return false;
  irr_ |= bit;
  return true;
}

int Pic::deliverable() const {
  const auto pending = static_cast<uint8_t>(irr_ & ~mask_);
  if (pending == 0) return -1;
  int level = 0;
  while ((pending & (1u << level)) == 0) ++level;
  // A level in service blocks itself and every level of lower priority.
  if ((isr_ & ((2u << level) - 1)) != 0) return -1;
  return level;
}

void Pic::acknowledge(int level) {
  irr_ = static_cast<uint8_t>(irr_ & ~(1u << level));
  isr_ = static_cast<uint8_t>(isr_ | (1u << level));
}

uint8_t Pic::read(uint16_t port) const { return port == kPortPicCommand ? irr_ : mask_; }

bool Pic::write(uint16_t port, uint8_t value) {
  if (port == kPortPicMask) {
    if (mask_ == value) return false;
    mask_ = value;
    return true;
  }
  // End of interrupt clears the highest level in service.
  if (value != kPicEoi || isr_ == 0) return false;
  int level = 0;
  while ((isr_ & (1u << level)) == 0) ++level;
  isr_ = static_cast<uint8_t>(isr_ & ~(1u << level));
  return true;
}

}  // namespace pc98
