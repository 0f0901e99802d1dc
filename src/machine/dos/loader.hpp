// The program's image as DOS's loader lays it out: the command tail in the
// PSP, the far address of each of the program's routines in its code
// segment, and the place of each static object it hands to a service in
// its data segment.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>

#include "machine/dos/arena.hpp"
#include "machine/memory.hpp"
#include "machine/services.hpp"

namespace pc98 {

class Loader {
 public:
  Loader(Memory& memory, const DosArena& arena);

  // INT 20h at PSP:0 and the command tail at PSP:80h.
  void load(std::string_view command_line);
  // The same routine always gets the same address; a full code segment is
  // a machine fault.
  FarPtr routine_address(Routine routine);
  // The routine at a linear address, or null.
  Routine routine_at(uint32_t linear) const;
  // The object's bytes are copied in the first time (`copied` then set); a
  // full data segment is a machine fault.
  uint16_t data_offset(const void* object, uint16_t size, bool& copied);

  uint16_t psp_segment() const { return psp_; }
  uint16_t code_segment() const { return code_; }
  uint16_t data_segment() const { return data_; }

 private:
  Memory& memory_;
  uint16_t psp_;
  uint16_t code_;
  uint16_t data_;
  std::unordered_map<uint32_t, Routine> routines_;
  std::map<Routine, FarPtr> routine_addresses_;
  std::map<const void*, uint16_t> data_objects_;
  uint16_t code_next_ = 0x0100;
  uint16_t data_next_ = 0x0100;
};

}  // namespace pc98
