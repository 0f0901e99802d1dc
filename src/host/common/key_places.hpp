// The PC keyboard as the PC-9801's key matrix, by physical key, for every
// host: the window (SDL scancodes), the page (KeyboardEvent.code) and the
// terminal (the keys it reports). Every key keeps its place and its key
// group, so the game's "alone in its group" tests see exactly the
// neighbours a PC-9801 keyboard would have held.
//
// XFER (35h) is on 変換 on Japanese keyboards, on Right Alt everywhere, and
// on the Menu key, which means nothing on a PC-9801. NFER (51h) is on 無変換
// and Left Alt. The page's table, web/keymap-table.js, is written from this
// one by porutanga_keytable.
#pragma once

#include <cstdint>
#include <span>

namespace host {

struct KeyPlace {
  uint8_t code;     // the PC-9801 key (8 x group + bit), named in key_names()
  uint16_t usb;     // the USB HID usage, which SDL's scancodes are; 0: none
  const char* web;  // KeyboardEvent.code; nullptr: none
  // What a terminal reports for the key (a key number of the kitty
  // protocol, or the character it types unshifted on a US keyboard), and
  // for a keypad key what it reports with Num Lock off; 0: nothing.
  uint32_t terminal;
  uint32_t terminal_num_lock_off;
};

// In PC-9801 code order; a code appears once for each host key that
// presses it.
std::span<const KeyPlace> key_places();

}  // namespace host
