// The keyboard BIOS (INT 18h) and the BIOS's own hardware interrupt handlers.
#include "machine/internal.hpp"

namespace pc98 {

namespace {

constexpr FarPtr kKeyboardBiosEntry{kBiosSegment, 0x0100};
constexpr FarPtr kTimerIrqEntry{kBiosSegment, 0x0110};
constexpr FarPtr kKeyboardIrqEntry{kBiosSegment, 0x0120};
constexpr FarPtr kRetraceIrqEntry{kBiosSegment, 0x0130};
constexpr uint32_t kPollKeySense = 0x18040000;

void end_of_interrupt(Machine& m) { m.port_write(kPortPicCommand, kPicEoi); }

void keyboard_bios(Machine& m, Regs& r) {
  switch (hi(r.ax)) {
    case kBiosKeySense: {
      m.spend(cost::kKeySense);
      uint8_t group = lo(r.ax);
      uint8_t state = 0;
      if (group < kKeyGroups) {
        state = m.memory().read8(kBiosDataSegment, static_cast<uint16_t>(kKeyStateTable + group));
        m.keyboard().read(group);
      }
      r.ax = word(state, group);
      m.poll(kPollKeySense | group);
      break;
    }
    case kBiosBuzzerOn:
      m.spend(cost::kBuzzer);
      m.set_beeper(true);
      break;
    case kBiosBuzzerOff:
      m.spend(cost::kBuzzer);
      m.set_beeper(false);
      break;
    default:
      m.spend(cost::kBuzzer);
      break;
  }
}

}  // namespace

void Machine::install_bios() {
  register_service(kKeyboardBiosEntry, keyboard_bios);
  memory_.set_vector(kIntKeyboardBios, kKeyboardBiosEntry);
  // The BIOS's handlers only acknowledge their level: the machine keeps the
  // key states itself, and DOS keeps no tick count anyone here reads.
  register_service(kTimerIrqEntry, [](Machine& m, Regs&) { end_of_interrupt(m); });
  register_service(kKeyboardIrqEntry, [](Machine& m, Regs&) { end_of_interrupt(m); });
  register_service(kRetraceIrqEntry, [](Machine& m, Regs&) { end_of_interrupt(m); });
  memory_.set_vector(kIrqVectorBase + kIrqTimer, kTimerIrqEntry);
  memory_.set_vector(kIrqVectorBase + kIrqKeyboard, kKeyboardIrqEntry);
  memory_.set_vector(kIrqVectorBase + kIrqRetrace, kRetraceIrqEntry);
}

}  // namespace pc98
