// Keyboard input: key sense through the keyboard BIOS, and the small DOS
// console readers around it.
#include "input/keys.hpp"

#include "machine/services.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {

namespace {

constexpr uint8_t kBiosKeySense = 0x04;

constexpr uint8_t kDosDirectConsoleIo = 0x06;
constexpr uint8_t kDosDirectInput = 0xFF;  // DL: read, do not write
constexpr uint8_t kDosBufferedInput = 0x0A;
constexpr uint8_t kDosFlushAndInput = 0x0C;
constexpr uint8_t kDosFlushOnly = 0x00;    // AL for 0Ch: read nothing
constexpr uint8_t kDosInputNoEcho = 0x08;  // AL for 0Ch: then 08h

// DOS writes the buffered-input record by address, so it lives in the
// program's data: capacity, count typed, then the characters and a CR.
constexpr uint16_t kLineRecordBytes = 512;
constexpr uint16_t kLineCapacity = 0;
constexpr uint16_t kLineCount = 1;
constexpr uint16_t kLineText = 2;
uint8_t key_line_record[kLineRecordBytes];

// The value of a hexadecimal digit, or -1 for any other character.
int16_t hex_value(uint8_t c) {
  if (c >= 'a' && c <= 'f') c = static_cast<uint8_t>(c - 0x20);
  if (c >= '0' && c <= '9') return static_cast<int16_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int16_t>(c - 'A' + 10);
  return -1;
}

}  // namespace

uint16_t key_group(uint16_t group) {
  pc98::Regs regs;
  regs.ax = pc98::word(kBiosKeySense, pc98::lo(group));
  pc98::int86x(kIntKeyboardBios, regs);
  return pc98::hi(regs.ax);
}

void dos_flush_keys() {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosFlushAndInput, kDosFlushOnly);
  pc98::int86x(kIntDos, regs);
}

uint8_t key_wait() {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosFlushAndInput, kDosInputNoEcho);
  pc98::int86x(kIntDos, regs);
  return pc98::lo(regs.ax);
}

uint8_t key_poll() {
  pc98::Regs regs;
  regs.ax = pc98::word(kDosDirectConsoleIo, 0);
  regs.dx = kDosDirectInput;
  pc98::int86x(kIntDos, regs);
  // Only AL is taken: a waiting 00h reads as nothing waiting.
  return pc98::lo(regs.ax);
}

int16_t key_wait_digit() {
  for (;;) {
    const uint8_t c = key_wait();
    if (c >= '0' && c <= '9') return static_cast<int16_t>(c - '0');
  }
}

int16_t key_wait_hex() {
  for (;;) {
    const int16_t value = hex_value(key_wait());
    if (value >= 0) return value;
  }
}

int16_t key_ask_yes_no() {
  for (;;) {
    const uint8_t c = key_poll();
    if (c == 'Y' || c == 'y') return 1;
    if (c == 'N' || c == 'n') return 0;
  }
}

int16_t key_read_hex() {
  for (;;) {
    const uint8_t c = key_poll();
    if (c == 0) return -1;
    const int16_t value = hex_value(c);
    if (value >= 0) return value;
  }
}

int16_t key_read_line(char* buffer, int16_t max) {
  // The capacity byte must fit in 8 bits; outside that nothing is read and
  // the caller's buffer is left as it was, whichever side the length is off.
  if (max < 0 || max > kKeyLineMax) return 0;
  const uint16_t segment = pc98::data_segment();
  const uint16_t record = pc98::data_offset(key_line_record, kLineRecordBytes);
  pc98::pokeb(segment, static_cast<uint16_t>(record + kLineCapacity),
              static_cast<uint8_t>(max + 1));
  pc98::Regs regs;
  regs.ax = pc98::word(kDosBufferedInput, 0);
  regs.ds = segment;
  regs.dx = record;
  pc98::int86x(kIntDos, regs);
  int16_t n = pc98::peekb(segment, static_cast<uint16_t>(record + kLineCount));
  if (n > max) n = max;  // never more than the caller's buffer holds
  for (int16_t i = 0; i < n; ++i) {
    buffer[i] =
        static_cast<char>(pc98::peekb(segment, static_cast<uint16_t>(record + kLineText + i)));
  }
  buffer[n] = 0;
  return n;
}

}  // namespace porutanga
