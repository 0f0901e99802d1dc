// Interrupt hooks and counters: the 100 Hz tick, the retrace count, and the
// null handlers of vectors 05h and 23h.
#pragma once

#include <cstdint>

#include "machine/services.hpp"

namespace porutanga {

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
extern uint16_t timer_counter_low, timer_counter_high;
extern uint16_t vsync_counter_low, vsync_counter_high;

}  // namespace porutanga
