// Which PC-9801 keys a terminal key stands for.
//
// A key that came as a key (the kitty protocol, the cursor and function key
// sequences) is mapped by its place on a PC keyboard, as the window host
// maps scancodes: the key left of 1 is the PC-9801's ¥ key, and so on. A
// character that came as a byte is mapped by what it types on the PC-9801:
// '"' is SHIFT with 2 there, as printed on its key tops.
//
// Host keys (not passed to the machine):
//   Ctrl-C    switches the machine off at once, as a terminal player
//   Ctrl-\    expects of Ctrl-C (the game reads neither CTRL nor C: it
//             senses only the groups of ESC, RETURN, SPACE and XFER, and
//             →); Ctrl-\ too, which a terminal sends even where Ctrl-C is
//             taken.
//   *         on the numeric pad (beside the window's volume keys − and +),
//             or typed: the sound off and on again. The game never reads the
//             keypad, COLON or SHIFT, and a terminal without the kitty
//             protocol sends the keypad's * as the character.
//   F12       XFER, for keyboards without a 変換 key (Right Alt is XFER too
//             where the terminal reports it as a key of its own).
#pragma once

#include <array>
#include <cstdint>

#include "host/terminal/input.hpp"

namespace host::term {

// Up to three matrix keys pressed together (a key with SHIFT and CTRL).
struct KeyChord {
  std::array<uint8_t, 3> codes{};
  uint8_t count = 0;

  void add(uint8_t code) {
    for (uint8_t i = 0; i < count; ++i) {
      if (codes[i] == code) return;
    }
    if (count < codes.size()) codes[count++] = code;
  }
  bool operator==(const KeyChord&) const = default;
};

// Ctrl-C or Ctrl-\, the host's power-off keys, in any form.
bool is_power_off(const InputEvent& event);

// The sound's mute key, *, in any form.
bool is_mute(const InputEvent& event);

// A key of the host's own, passed to no matrix key.
inline bool is_host_key(const InputEvent& event) { return is_power_off(event) || is_mute(event); }

// The matrix key of a key by its place on the keyboard; false for keys the
// PC-9801 has no counterpart for.
bool key_code(uint32_t key, uint8_t& code);

// The matrix keys of a key event: for a key, its counterpart alone (in the
// kitty protocol the modifier keys come as keys of their own) unless
// `with_modifiers`; for a character, the key that types it with the SHIFT
// it needs, and CTRL for a control character. Empty for keys the PC-9801
// does not have and for the host's own keys.
KeyChord chord_of(const InputEvent& event, bool with_modifiers);

}  // namespace host::term
