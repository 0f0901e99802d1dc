// Beeper tones: a count for the beeper's counter from a note number and the
// counter's input clock, the buzzer switched through the keyboard BIOS, and
// the console bell through DOS.
#include "sound/beep.hpp"

#include "machine/services.hpp"
#include "runtime/system_port.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {

namespace {

constexpr uint8_t kBiosBuzzerOn = 0x17;
constexpr uint8_t kBiosBuzzerOff = 0x18;

constexpr uint8_t kDosConsoleOutput = 0x02;
constexpr uint8_t kBell = 0x07;

// The counter's input clock in kHz.
constexpr double kClock1996kHz = 1996.8;
constexpr double kClock2457kHz = 2457.6;

constexpr uint16_t kSemitones = 12;

// The semitone frequencies in kHz, as the tune was written against them
// (0.299 and 0.416 included).
constexpr double note_freq_khz[kSemitones] = {0.262, 0.277, 0.299, 0.311, 0.33,  0.349,
                                              0.37,  0.392, 0.416, 0.44,  0.466, 0.494};

bool slow_clock(int16_t clock_class) { return clock_class == 2 || clock_class == 3; }

void write_count(uint16_t count) {
  pc98::outp(kPortBeeperCount, pc98::lo(count));
  pc98::outp(kPortBeeperCount, pc98::hi(count));
}

}  // namespace

int16_t beep_clock_class() {
  switch (pc98::inp(kPortSystemSense) & kSenseClockBits) {
    case 0:
      return 4;
    case kSenseClockBit1:
      return 1;
    case kSenseClockBit5:
      return 3;
    default:  // both bits
      return 2;
  }
}

void beep_default_pitch() { write_count(beep_count_for(0, beep_clock_class())); }

int16_t beep_mode(int16_t mode) {
  pc98::Regs regs;
  switch (mode) {
    case 0:
      regs.ax = pc98::word(kBiosBuzzerOff, 0);
      pc98::int86x(kIntKeyboardBios, regs);
      return 0;
    case 1:
      regs.ax = pc98::word(kDosConsoleOutput, 0);
      regs.dx = kBell;
      pc98::int86x(kIntDos, regs);
      return 0;
    case 2:
      regs.ax = pc98::word(kBiosBuzzerOn, 0);
      pc98::int86x(kIntKeyboardBios, regs);
      return 0;
    default:
      return -1;
  }
}

uint16_t beep_count_for(int16_t note, int16_t clock_class) {
  const bool slow = slow_clock(clock_class);
  if (note == 0) return slow ? kBeeperDefault1996kHz : kBeeperDefault2457kHz;
  const auto u = static_cast<uint16_t>(note - 1);
  const auto multiplier = static_cast<uint16_t>(u / kSemitones + 1);
  const uint16_t semitone = u % kSemitones;
  const double q = (slow ? kClock1996kHz : kClock2457kHz) / note_freq_khz[semitone];
  // The fraction is dropped, never rounded; q is at most 9380.15.
  const auto whole = static_cast<uint16_t>(q);
  return static_cast<uint16_t>(whole / multiplier);
}

int16_t beep_note(int16_t note) {
  if (note == 0) {
    beep_default_pitch();
    return beep_mode(0);
  }
  write_count(beep_count_for(note, beep_clock_class()));
  return beep_mode(2);
}

}  // namespace porutanga
