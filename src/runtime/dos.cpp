#include "runtime/dos.hpp"

#include <cstdlib>

#include "runtime/vectors.hpp"

namespace porutanga {

namespace {

constexpr uint8_t kDosSetVector = 0x25;  // AL vector, DS:DX handler
constexpr uint8_t kDosGetDate = 0x2A;    // CX year, DH month, DL day
constexpr uint8_t kDosGetTime = 0x2C;    // CH hour, CL minute, DH second
constexpr uint8_t kDosGetVector = 0x35;  // AL vector; ES:BX handler
constexpr uint8_t kDosAllocate = 0x48;   // BX paragraphs; AX segment or carry
constexpr uint8_t kDosExit = 0x4C;       // AL exit status

}  // namespace

pc98::FarPtr dos_get_vector(uint8_t vector) {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosGetVector, vector);
  pc98::int86x(kIntDos, regs);
  return pc98::FarPtr{regs.es, regs.bx};
}

void dos_set_vector(uint8_t vector, pc98::FarPtr handler) {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosSetVector, vector);
  regs.ds = handler.seg;
  regs.dx = handler.off;
  pc98::int86x(kIntDos, regs);
}

uint16_t dos_allocate(uint16_t paragraphs) {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosAllocate, 0);
  regs.bx = paragraphs;
  pc98::int86x(kIntDos, regs);
  return regs.carry ? 0 : regs.ax;
}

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
