// When the picture changes by itself: blinking text and the console's
// cursor turn with the retrace count, so a host that shows nothing else
// new knows the retrace it next has to be awake for.
#pragma once

#include <cstdint>

#include "machine/host.hpp"

namespace host {

// The first retrace count after screen.frames at which the picture the
// screen holds now changes with no write to it: blinking text shown or
// hidden, the cursor lit or dark. pc98::kNever when neither is on screen.
uint64_t next_blink_flip(const pc98::Screen& screen);

}  // namespace host
