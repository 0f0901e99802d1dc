/*
 * Fills the program's PSP and hands out addresses in its code and data segments on demand. Each
 * segment has a cursor that only moves forward, and maps remember what was given. routine_address
 * records both directions, so routine_at can turn an address back into its routine; no code bytes
 * are written.
 */
#include "machine/dos/loader.hpp"

#include <cstring>
#include <string>

#include "machine/run_end.hpp"

namespace pc98 {

namespace {

constexpr uint16_t kRoutineSpacing = 0x10;
constexpr uint16_t kPspCommandTail = 0x0080;
constexpr size_t kCommandTailMost = 126;  // the length byte and the CR around it
constexpr uint8_t kCarriageReturn = 0x0D;

}  // namespace

Loader::Loader(Memory& memory, const DosArena& arena)
    : memory_(memory),
      psp_(arena.psp_segment()),
      code_(arena.code_segment()),
      data_(arena.data_segment()) {}

void Loader::load(std::string_view command_line) {
  // INT 20h at PSP:0, as DOS leaves it, and the command tail at 80h.
  memory_.write8(psp_, 0, 0xCD);
  memory_.write8(psp_, 1, 0x20);
  std::string tail;
  if (!command_line.empty()) {
    tail.reserve(1 + command_line.size());
    tail += ' ';
    tail += command_line;
  }
  // The longest tail ends at PSP:FEh, so its CR still fits at PSP:FFh, the PSP's last byte.
  if (tail.size() > kCommandTailMost) tail.resize(kCommandTailMost);
  memory_.write8(psp_, kPspCommandTail, static_cast<uint8_t>(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) {
    memory_.write8(psp_, static_cast<uint16_t>(kPspCommandTail + 1 + i),
                   static_cast<uint8_t>(tail[i]));
  }
  memory_.write8(psp_, static_cast<uint16_t>(kPspCommandTail + 1 + tail.size()), kCarriageReturn);
}

FarPtr Loader::routine_address(Routine routine) {
  if (auto it = routine_addresses_.find(routine); it != routine_addresses_.end()) {
    return it->second;
  }
  if (code_next_ >= kCodeParagraphs * 16) {
    throw MachineFault("machine fault: the program's code segment is full");
  }
  const FarPtr at{code_, code_next_};
  code_next_ = static_cast<uint16_t>(code_next_ + kRoutineSpacing);
  routine_addresses_[routine] = at;
  // Keyed by linear address, so any segment:offset pair for the same byte finds the routine.
  routines_[Memory::linear(at)] = routine;
  return at;
}

Routine Loader::routine_at(uint32_t linear) const {
  auto r = routines_.find(linear);
  return r == routines_.end() ? nullptr : r->second;
}

uint16_t Loader::data_offset(const void* object, uint16_t size, bool& copied) {
  copied = false;
  // Objects are known by address alone: a repeat call ignores `size` and copies no changed bytes.
  if (auto it = data_objects_.find(object); it != data_objects_.end()) return it->second;
  // Added in 32 bits, since a 16-bit sum could wrap and pass the check.
  const uint32_t end = static_cast<uint32_t>(data_next_) + size;
  if (end > kDataParagraphs * 16u) {
    throw MachineFault("machine fault: the program's data segment is full");
  }
  const uint16_t off = data_next_;
  std::memcpy(memory_.at(data_, off), object, size);
  // Rounds up to even: 3 bytes at 0100h end at 0103h, so the next object starts at 0104h.
  data_next_ = static_cast<uint16_t>((end + 1) & ~1u);
  data_objects_[object] = off;
  copied = true;
  return off;
}

}  // namespace pc98
