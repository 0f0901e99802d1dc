// The window host: the machine in an SDL2 window, against the real clock.
//
// The 640 x 400 picture stretched to the 4:3 monitor the PC-9801 had or
// kept with square dots (--aspect), fitted to a resizable window or to the
// screen (--fullscreen, F11) as --fit says; the keyboard as the PC-9801's
// key matrix by physical key, and gamepads; the beeper through the sound
// device at the volume chosen. The player's settings stay in the settings
// file (kept_settings.hpp). The machine never waits for the display: the
// picture is presented at the retrace that changed it, without waiting for
// the host's vertical sync.
#pragma once

#include "host/cli/options.hpp"
#include "machine/host.hpp"

namespace host {

// Whether a window can be opened here (a display, or SDL_VIDEODRIVER).
bool window_available();

// Runs the program that starts at `entry` in a window; returns the
// executable's exit status. Closing the window switches the machine off:
// the run ends with status 0.
int run_window(const Options& options, pc98::ProgramEntry entry);

}  // namespace host
