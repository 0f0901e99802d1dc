// The DOS console: the small terminal of MS-DOS on the PC-9801 that turns the
// bytes a program prints into characters and attributes in text VRAM.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/host.hpp"
#include "machine/memory.hpp"

namespace pc98 {

constexpr uint8_t kConsoleDefaultAttr = 0xE1;  // white, shown
constexpr uint8_t kFunctionKeyAttr = 0xE5;     // reversed white

class DosConsole {
 public:
  // Writes into text VRAM (A000h) and its attributes (A200h) of `memory`.
  explicit DosConsole(Memory& memory);

  // DOS start-up: screen cleared, default attribute, cursor shown at the
  // top left, function-key line shown on the last row.
  void reset();

  // One byte of console output (escape sequences, Shift-JIS, controls).
  void put(uint8_t byte);

  Cursor cursor() const;
  bool function_keys_shown() const;
  uint8_t attribute() const;  // the attribute that text is written with now

  // Called for BEL (07h); the machine sounds the bell.
  std::function<void()> on_bell;

 private:
  Memory& memory_;
  int column_ = 0;
  int row_ = 0;
  bool cursor_shown_ = true;
  bool keys_shown_ = true;
  uint8_t attr_ = kConsoleDefaultAttr;
  int saved_column_ = 0;
  int saved_row_ = 0;
  // Escape sequence being parsed.
  int esc_state_ = 0;
  uint8_t esc_buffer_[32] = {};
  int esc_length_ = 0;
  // First byte of a Shift-JIS pair, 0 when none.
  uint8_t lead_ = 0;
};

}  // namespace pc98
