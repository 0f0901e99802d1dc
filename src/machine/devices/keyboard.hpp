// The keyboard: the 16 x 8 key matrix as the BIOS key-state table shows it,
// and the type-ahead buffer that key presses type into. The host sets keys
// at any time; there is no IRQ 1, the keyboard BIOS keeps the table itself.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "machine/memory.hpp"

namespace pc98 {

constexpr uint8_t kKeyShift = 0x70;
constexpr uint8_t kKeyCtrl = 0x74;
constexpr size_t kTypeAheadSize = 16;

class Keyboard {
 public:
  // Keeps its key states in the BIOS work area of `memory`.
  explicit Keyboard(Memory& memory) : memory_(memory) {}

  // Both return whether anything changed.
  bool set_key(uint8_t code, bool held);
  bool release_all();

  bool held(uint8_t code) const;
  std::deque<uint8_t>& type_ahead() { return type_ahead_; }

  // The program read `group` of the matrix (the keyboard BIOS's key sense).
  void read(int group) { ++reads_[static_cast<size_t>(group)]; }
  uint64_t reads(int group) const {
    return group >= 0 && group < kKeyGroups ? reads_[static_cast<size_t>(group)] : 0;
  }

 private:
  void type(uint8_t code);

  Memory& memory_;
  std::deque<uint8_t> type_ahead_;
  // Seen by no program: the host's business alone.
  std::array<uint64_t, kKeyGroups> reads_{};
};

}  // namespace pc98
