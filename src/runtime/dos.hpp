// The DOS services of the process itself: interrupt vectors, memory, the
// date and the time, and the end of the process. The console's services
// belong to the text and keyboard code that uses them.
#pragma once

#include <cstdint>

#include "machine/services.hpp"

namespace porutanga {

constexpr uint16_t kParagraphBytes = 16;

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

pc98::FarPtr dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, pc98::FarPtr handler);

// A block of `paragraphs` x 16 bytes: its segment, or 0 (nothing changed)
// when DOS has no block that large.
uint16_t dos_allocate(uint16_t paragraphs);

DosDate dos_get_date();
DosTime dos_get_time();
// Ends the process with `status`; DOS never comes back from it.
[[noreturn]] void dos_exit(uint8_t status);

}  // namespace porutanga
