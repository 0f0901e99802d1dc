// Beeper tones from note numbers, buzzer on and off, the console bell.
#pragma once

#include <cstdint>

namespace porutanga {

// The beeper's counter (interval timer counter 1): low byte, then high.
constexpr uint16_t kPortBeeperCount = 0x3FDB;
// About 2 kHz at either input clock.
constexpr uint16_t kBeeperDefault1996kHz = 998;
constexpr uint16_t kBeeperDefault2457kHz = 1229;

int16_t beep_clock_class();
void beep_default_pitch();
int16_t beep_mode(int16_t mode);
int16_t beep_note(int16_t note);
// The count beep_note writes for a note at the clock of a class (for tests).
uint16_t beep_count_for(int16_t note, int16_t clock_class);

}  // namespace porutanga
