// Beeper tones from note numbers, buzzer on and off, the console bell.
#pragma once

#include <cstdint>

namespace porutanga {

int16_t beep_clock_class();
void beep_default_pitch();
int16_t beep_mode(int16_t mode);
int16_t beep_note(int16_t note);
// The count beep_note writes for a note at the clock of a class (for tests).
uint16_t beep_count_for(int16_t note, int16_t clock_class);

}  // namespace porutanga
