// The few places where the game reaches the machine itself rather than
// through a binding: the command tail in the PSP, the blue graphics plane
// under the ship, and the DOS services for the date, the time and the exit.
// Every direct machine access of the game goes through this file.
#pragma once

#include <cstdint>

namespace porutanga {

// Program segment prefix: the command tail's length byte and its text, as
// DOS leaves them for every program it loads.
constexpr uint16_t kPspTailLength = 0x0080;
constexpr uint16_t kPspTailText = 0x0081;
constexpr uint8_t kPspTailMax = 127;

// The plane that holds bit 0 (blue) of every graphics dot; white sets it.
constexpr uint16_t kGraphicsBlueSegment = 0xA800;
constexpr uint16_t kGraphicsLineBytes = 80;
constexpr uint16_t kDotLinesPerTextRow = 16;

constexpr uint8_t kIntDos = 0x21;
constexpr uint8_t kDosGetDate = 0x2A;  // CX year, DH month, DL day
constexpr uint8_t kDosGetTime = 0x2C;  // CH hour, CL minute, DH second
constexpr uint8_t kDosExit = 0x4C;     // AL exit status

struct DosDate {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  friend bool operator==(const DosDate&, const DosDate&) = default;
};

struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

// A byte of this program's PSP.
uint8_t psp_byte(uint16_t offset);
// The word at `offset` of the blue graphics plane.
uint16_t blue_plane_word(uint16_t offset);

DosDate dos_get_date();
DosTime dos_get_time();
// Ends the process with `status`; DOS never comes back from it.
[[noreturn]] void dos_exit(uint8_t status);

}  // namespace porutanga
