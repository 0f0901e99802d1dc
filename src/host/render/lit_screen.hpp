// The program's last screen as a host goes on showing it once the run is
// over. The machine has stopped, and with it the blink and the cursor: the
// last picture is drawn at the first retrace count from where the machine
// stopped at which blinking text is shown and the cursor lit, so that a
// farewell caught in a dark phase is not left half missing for good.
#pragma once

#include "host/render/render.hpp"
#include "machine/screen.hpp"

namespace host {

// The first retrace count at or after `frames` that shows blinking text and
// a lit cursor.
constexpr uint64_t lit_frames(uint64_t frames) {
  while (!pc98::blink_visible(frames) || !cursor_lit(frames)) ++frames;
  return frames;
}

// The screen as it stands, at its lit retrace count.
inline pc98::Screen lit_screen(pc98::Screen screen) {
  screen.frames = lit_frames(screen.frames);
  return screen;
}

}  // namespace host
