#include "machine/devices/pic.hpp"

namespace pc98 {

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
