// Seam 1: everything the program may do to the computer it runs on.
//
// This is the whole interface between the DOS program and the PC-9801 it was
// written for: port I/O, memory by segment and offset, software interrupts
// with a register set, the interrupt flag, and where the loader put the
// program's code and data. Nothing else of the machine is visible from here.
#pragma once

#include <cstdint>

namespace pc98 {

struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The registers handed to a software interrupt and returned by it, as the
// compiler's int86x() took them.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
};

inline uint8_t lo(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
inline uint8_t hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
inline uint16_t word(uint8_t high, uint8_t low) { return static_cast<uint16_t>((high << 8) | low); }

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

uint8_t peekb(uint16_t seg, uint16_t off);
uint16_t peekw(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
void pokew(uint16_t seg, uint16_t off, uint16_t value);

// Raises software interrupt `vector` through the interrupt vector table.
void int86x(uint8_t vector, Regs& regs);

void disable();  // cli
void enable();   // sti

// A routine of the program (an interrupt handler) as the far address the
// loader gave it in the program's code segment. The same routine always has
// the same address.
using Routine = void (*)();
FarPtr routine_address(Routine routine);

uint16_t data_segment();  // DS of the program
uint16_t psp_segment();   // the program segment prefix (command tail at 80h)

// Offset in the program's data segment of a static object of the program
// whose bytes a DOS or firmware service reads or writes by address (strings
// for DOS, the IRET stub, input records). The loader copies the object there
// the first time and keeps the same offset for the run; the program then
// reads back what a service wrote with peekb.
uint16_t data_offset(const void* object, uint16_t size);

}  // namespace pc98
