#include "game/platform.hpp"

#include <cstdlib>

#include "machine/services.hpp"

namespace porutanga {

uint8_t psp_byte(uint16_t offset) { return pc98::peekb(pc98::psp_segment(), offset); }

uint16_t blue_plane_word(uint16_t offset) { return pc98::peekw(kGraphicsBlueSegment, offset); }

DosDate dos_get_date() {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosGetDate, 0);
  pc98::int86x(kIntDos, regs);
  return {regs.cx, pc98::hi(regs.dx), pc98::lo(regs.dx)};
}

DosTime dos_get_time() {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosGetTime, 0);
  pc98::int86x(kIntDos, regs);
  return {pc98::hi(regs.cx), pc98::lo(regs.cx), pc98::hi(regs.dx)};
}

void dos_exit(uint8_t status) {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosExit, status);
  pc98::int86x(kIntDos, regs);
  // A DOS that came back from an exit is broken beyond anything this
  // program could repair.
  std::abort();
}

}  // namespace porutanga
