// The libretro core's entry: the game handed to the core's host
// (src/host/libretro/api.cpp defines the retro_* functions), as src/main.cpp
// hands it to the other hosts.
#include "game/game.hpp"
#include "host/libretro/api.hpp"

pc98::ProgramEntry host::libretro::core_program() { return porutanga::program_entry; }
