// Seam 1 as the program sees it: free functions that reach the machine the
// program is running on.
#include "machine/services.hpp"

#include <stdexcept>

#include "machine/machine.hpp"

namespace pc98 {

namespace {

// Looked up afresh on each call, so no reference outlives a change of current machine; with none
// current the caller gets a logic_error, not a null dereference.
Machine& machine() {
  Machine* m = Machine::current();
  if (m == nullptr) throw std::logic_error("the program ran without a machine");
  return *m;
}

}  // namespace

uint8_t inp(uint16_t port) { return machine().in(port); }
// A waiting interrupt can be delivered before this returns, since Machine::out calls deliver()
// after the write.
void outp(uint16_t port, uint8_t value) { machine().out(port, value); }
uint8_t peekb(uint16_t seg, uint16_t off) { return machine().peek8(seg, off); }
uint16_t peekw(uint16_t seg, uint16_t off) { return machine().peek16(seg, off); }
void pokeb(uint16_t seg, uint16_t off, uint8_t value) { machine().poke8(seg, off, value); }
void pokew(uint16_t seg, uint16_t off, uint16_t value) { machine().poke16(seg, off, value); }
// Results come back in the same regs: dos_allocate sends 48h in AH, then reads carry and ax.
void int86x(uint8_t vector, Regs& regs) { machine().program_interrupt(vector, regs); }
void disable() { machine().cli(); }
void enable() { machine().sti(); }
FarPtr routine_address(Routine routine) { return machine().routine_address(routine); }
uint16_t data_segment() { return machine().data_segment(); }
uint16_t psp_segment() { return machine().psp_segment(); }
// Pair the result with data_segment(): services address machine memory, not host pointers.
uint16_t data_offset(const void* object, uint16_t size) {
  return machine().data_offset(object, size);
}

}  // namespace pc98
