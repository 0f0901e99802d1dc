// Keyboard input: key-group sense through the keyboard BIOS, and the DOS
// console key readers.
#pragma once

#include <cstdint>

namespace porutanga {

// The keys the game senses: their group of the key matrix and the whole
// state byte the game compares with (the key alone held in its group).
constexpr uint16_t kKeyGroupEsc = 0;
constexpr uint16_t kKeyStateEsc = 0x01;
constexpr uint16_t kKeyGroupReturn = 3;
constexpr uint16_t kKeyStateReturn = 0x10;
constexpr uint16_t kKeyGroupSpace = 6;
constexpr uint16_t kKeyStateSpace = 0x10;
constexpr uint16_t kKeyGroupXfer = 6;
constexpr uint16_t kKeyStateXfer = 0x20;
constexpr uint16_t kKeyGroupRight = 7;
constexpr uint16_t kKeyStateRight = 0x10;

// key_read_line's limit: the capacity byte max + 1 must fit in 8 bits.
constexpr int16_t kKeyLineMax = 254;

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
