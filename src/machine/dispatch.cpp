// Interrupts and the program's seam-1 calls: delivery of hardware
// interrupts by the 8259's rules, dispatch of a vector to a service or a
// routine of the program, the interrupt flag, memory access and the trace.
#include <cstdio>

#include "machine/internal.hpp"

namespace pc98 {

// Does nothing more when request() returns false, so a refused request isn't counted as a change.
void Machine::raise_irq(int level) {
  if (pic_.request(level)) changed();
}

// Runs pending interrupts one after another until the flag is clear or deliverable() returns a
// negative level. Each level is acknowledged before its handler is dispatched, and the flag is off
// while the handler runs and on again after it, so the next pass asks the controller afresh.
void Machine::deliver() {
  while (interrupt_flag_) {
    const int level = pic_.deliverable();
    if (level < 0) return;
    pic_.acknowledge(level);
    changed();
    trace(TraceEvent::Kind::Irq, static_cast<uint16_t>(level));
    interrupt_flag_ = false;
    spend(cost::kIrqEntry);
    // The handler gets a register set of its own, so nothing it leaves there reaches the
    // interrupted program.
    Regs regs;
    dispatch(static_cast<uint8_t>(kIrqVectorBase + level), regs);
    interrupt_flag_ = true;
  }
}

// Puts back the caller's flag whatever the routine did with cli() or sti(), as INT and IRET would.
void Machine::call_routine(Routine routine) {
  const bool was = interrupt_flag_;
  interrupt_flag_ = false;
  routine();
  interrupt_flag_ = was;
}

Machine::Destination Machine::destination_at(uint32_t linear) const {
  Destination found;
  if (auto s = services_.find(linear); s != services_.end()) {
    found.service = &s->second;
  } else {
    found.routine = loader_.routine_at(linear);
  }
  // A miss leaves linear at its default, so the searched address isn't kept as a known one.
  if (found.service != nullptr || found.routine != nullptr) found.linear = linear;
  return found;
}

void Machine::dispatch(uint8_t vector, Regs& regs) {
  const FarPtr where = memory_.vector(vector);
  const uint32_t linear = Memory::linear(where);
  Destination& known = destinations_[vector];
  // The lookup is kept per vector together with the address it was made for; pointing the vector
  // elsewhere makes the addresses differ and forces a new search.
  if (known.linear != linear) {
    known = destination_at(linear);
    destinations_kept_ = true;
  }
  if (const Service* service = known.service) {
    (*service)(*this, regs);
    return;
  }
  if (Routine routine = known.routine) {
    call_routine(routine);
    return;
  }
  // A vector that points at a bare IRET is a valid handler that does nothing.
  if (memory_.read8(where.seg, where.off) == kIretOpcode) return;
  char msg[160];
  std::snprintf(msg, sizeof msg,
                "machine fault: interrupt %02Xh leads to %04X:%04X, where there is no code", vector,
                where.seg, where.off);
  throw MachineFault(msg);
}

void Machine::program_interrupt(uint8_t vector, Regs& regs) {
  if (trace_ != nullptr) {
    TraceEvent e;
    e.time = now_;
    e.kind = TraceEvent::Kind::Int;
    e.a = vector;
    e.regs = regs;
    trace_->trace(e);
  }
  step(cost::kInterrupt);
  dispatch(vector, regs);
}

void Machine::cli() {
  // The time is stepped with the flag still in its old state; sti() sets the flag first, so its
  // step runs with interrupts enabled.
  step(cost::kFlag);
  trace(TraceEvent::Kind::Cli);
  interrupt_flag_ = false;
}

void Machine::sti() {
  trace(TraceEvent::Kind::Sti);
  interrupt_flag_ = true;
  step(cost::kFlag);
}

void Machine::trace(TraceEvent::Kind kind, uint16_t a, uint16_t b, uint16_t value) {
  if (trace_ == nullptr) return;
  TraceEvent e;
  e.time = now_;
  e.kind = kind;
  e.a = a;
  e.b = b;
  e.value = value;
  trace_->trace(e);
}

uint8_t Machine::peek8(uint16_t seg, uint16_t off) {
  step(cost::kMemory);
  return memory_.read8(seg, off);
}

uint16_t Machine::peek16(uint16_t seg, uint16_t off) {
  step(cost::kMemory);
  return memory_.read16(seg, off);
}

void Machine::poke8(uint16_t seg, uint16_t off, uint8_t value) {
  step(cost::kMemory);
  trace(TraceEvent::Kind::WriteByte, seg, off, value);
  if (memory_.write8(seg, off, value)) changed();
}

void Machine::poke16(uint16_t seg, uint16_t off, uint16_t value) {
  step(cost::kMemory);
  trace(TraceEvent::Kind::WriteWord, seg, off, value);
  if (memory_.write16(seg, off, value)) changed();
}

}  // namespace pc98
