// The terminal host: the game in any UTF-8 terminal of at least 80 x 25.
//
//   porutanga --terminal [--key-linger MS] [--speed N] [--script FILE]
//             [--record FILE] [--trace FILE] [PROGRAM ARGUMENTS]
//
// The picture is the text screen over the graphics screen (see render.hpp),
// the keys are held keys of the PC-9801 matrix (see held_keys.hpp for what
// a terminal without key-release reports means for play), and the terminal
// is put back on every way out (see tty.hpp). Host keys: Ctrl-\ switches
// the machine off at once, F12 is XFER (see keymap.hpp).
#pragma once

#include <cstdint>
#include <functional>

#include "host/cli/options.hpp"
#include "machine/host.hpp"

namespace host {

// The beeper's changes as the machine makes them (machine time in ns), for
// a sound device to follow.
using BeeperSink = std::function<void(uint64_t time, bool on, uint16_t count)>;

// Runs the program that starts at `entry` in the terminal on standard input
// and output until it exits or is switched off; returns the executable's
// exit status. When the program exits or the script ends the run (not when
// the person switches off), the non-empty rows of the last text screen are
// printed, as from every host (host/run/outcome.hpp). `beeper` hears the beeper's changes; with
// `sound` (the executable's) the beeper is also heard through the sound
// device, if there is one (--mute keeps it silent).
int run_terminal(const Options& options, pc98::ProgramEntry entry, const BeeperSink& beeper = {},
                 bool sound = false);

}  // namespace host
