// Keyboard input: key-group sense through the keyboard BIOS, and the DOS
// console key readers.
#pragma once

#include <cstdint>

namespace porutanga {

uint16_t key_group(uint16_t group);
void dos_flush_keys();
uint8_t key_wait();
uint8_t key_poll();
int16_t key_wait_digit();
int16_t key_wait_hex();
int16_t key_ask_yes_no();
int16_t key_read_hex();
int16_t key_read_line(char* buffer, int16_t max);

}  // namespace porutanga
