// Interrupt hooks and counters: the 100 Hz tick, the retrace count, and the
// null handlers of vectors 05h and 23h.
#pragma once

#include <cstdint>

#include "machine/services.hpp"
#include "runtime/system_port.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {

// Master interrupt controller (8259).
constexpr uint16_t kPortPicCommand = 0x00;
constexpr uint16_t kPortPicMask = 0x02;  // bit n set: level n disabled
constexpr uint8_t kPicEndOfInterrupt = 0x20;
constexpr uint8_t kPicMaskTimer = 0x01;    // level 0
constexpr uint8_t kPicMaskRetrace = 0x04;  // level 2
// What the mask holds once the timer hook is gone: levels 1, 6 and 7 open.
constexpr uint8_t kPicMaskAfterTimer = 0x3D;

// Interval timer (8253): counter 0 drives level 0.
constexpr uint16_t kPortPitCounter0 = 0x71;
constexpr uint16_t kPortPitControl = 0x77;
// Counter 0, low byte then high byte, mode 3, binary.
constexpr uint8_t kPitCounter0SquareWave = 0x36;
// Counts for 100 Hz at the two input clocks.
constexpr uint16_t kTimerReload1996kHz = 19968;  // 4E00h
constexpr uint16_t kTimerReload2457kHz = 24576;  // 6000h

// Any write re-arms the one-shot retrace interrupt.
constexpr uint16_t kPortRetraceReset = 0x64;

void vec05_save();
void vec05_set(int16_t mode);
void vec23_save();
void vec23_set(int16_t mode);

void timer_save();
void timer_hook(int16_t mode);
uint32_t timer_ticks();
void timer_reset();

void vsync_save();
void vsync_hook(int16_t mode);
uint32_t vsync_count();
void vsync_reset();

void vec05_null_handler();
void vec23_null_handler();
void timer_handler();
void vsync_handler();

// State of the module, visible for its tests.
extern uint16_t timer_reload;
extern uint16_t timer_installed;
extern uint16_t vsync_installed;
extern pc98::FarPtr vec05_old_vector, vec23_old_vector, timer_old_vector, vsync_old_vector;
extern uint16_t vec05_saved, vec23_saved;  // 1 once the save has run
extern uint16_t timer_counter_low, timer_counter_high;
extern uint16_t vsync_counter_low, vsync_counter_high;

}  // namespace porutanga
