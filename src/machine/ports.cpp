// The I/O port map: which device answers which port. Ports no device
// decodes read FFh and ignore writes.
#include "machine/internal.hpp"

namespace pc98 {

uint8_t Machine::in(uint16_t port) {
  step(cost::kPort);
  const uint8_t value = port_read(port);
  trace(TraceEvent::Kind::In, port, 0, value);
  return value;
}

void Machine::out(uint16_t port, uint8_t value) {
  step(cost::kPort);
  trace(TraceEvent::Kind::Out, port, 0, value);
  port_write(port, value);
  // An unmask or an end of interrupt lets a waiting request in at once, as
  // the processor takes it right after the OUT.
  deliver();
}

uint8_t Machine::port_read(uint16_t port) {
  switch (port) {
    case kPortPicCommand:
    case kPortPicMask:
      return pic_.read(port);
    case kPortSystem:
      return system_port_.port_b();
    case kPortSystemPortC:
      return SystemPort::port_c(beeper_.on());
    case kPortCrtStatus:
      return crt_.status(now_);
    default:
      break;
  }
  int high = 0;
  int low = 0;
  if (Display::palette_port(port, high, low)) return display_.read(high, low);
  return 0xFF;
}

void Machine::port_write(uint16_t port, uint8_t value) {
  int counter = -1;
  switch (port) {
    case kPortPicCommand:
    case kPortPicMask:
      if (pic_.write(port, value)) changed();
      return;
    case kPortSystemControl:
      if (auto on = SystemPort::buzzer_control(value)) set_beeper(*on);
      return;
    case kPortRetraceArm:
      if (crt_.arm()) changed();
      return;
    case kPortPitControl:
    case kPortPitControlAlias:
      if (pit_.control(value)) changed();
      return;
    case kPortPitCounter0:
    case kPortPitCounter0Alias:
      counter = 0;
      break;
    case kPortPitCounter1:
    case kPortBeeperCount:
      counter = 1;
      break;
    case kPortPitCounter2:
    case kPortPitCounter2Alias:
      counter = 2;
      break;
    default:
      break;
  }
  if (counter >= 0) {
    const Pit::Loaded loaded = pit_.load(counter, value, now_);
    if (loaded.changed) changed();
    if (loaded.complete && counter == 1) set_beeper_count(pit_.count(1));
    return;
  }
  int high = 0;
  int low = 0;
  if (Display::palette_port(port, high, low)) {
    set_palette(high, static_cast<uint8_t>(value >> 4));
    set_palette(low, value);
  }
}

}  // namespace pc98
