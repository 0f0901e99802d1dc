// The libretro API (retro_* in Debian's libretro.h) over one Session at a
// time. The program is handed in by the core's entry file,
// src/libretro_core.cpp, as src/main.cpp hands it to the other hosts.
#pragma once

#include "machine/host.hpp"

namespace host::libretro {

// Defined by the core's entry file.
pc98::ProgramEntry core_program();

// The names of the core's options (the frontend keeps their values).
constexpr const char* kOptionSound = "porutanga_sound";
constexpr const char* kOptionTimerClock = "porutanga_timer_clock";
constexpr const char* kOptionAspect = "porutanga_aspect";

// The environment variable that names a --trace file for each run (tests).
constexpr const char* kTraceVariable = "PORUTANGA_LIBRETRO_TRACE";

}  // namespace host::libretro
