// How the window host sleeps until its next wake, woken at once by the
// player's input where it can be.
//
// SDL's own wait sleeps on the display until an event comes, but only
// while no joystick is open: with one (a gamepad plugged in) SDL 2 looks
// for events every millisecond instead, a thousand wakes a second. SDL
// reads a gamepad only when asked, so nothing can wake the host for one;
// with a joystick open the host sleeps at most kPadPoll at a time and SDL
// reads the pads at each wake, while the keyboard still wakes it at once
// through the display's connection (X11) where that can be had.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "machine/host.hpp"

namespace host {

enum class WaitKind {
  kSdl,      // SDL's wait, whole milliseconds
  kDisplay,  // a poll on the display's connection
  kSleep,    // a plain sleep
};

struct Wait {
  WaitKind kind;
  uint64_t ns;
};

// The longest a gamepad's button waits to be seen (a little under a
// PC-9801 frame).
constexpr uint64_t kPadPoll = 16 * pc98::kNanosPerMilli;

// How to sleep `ns`: `sdl_waits`, SDL's wait sleeps on this video driver;
// `joysticks`, one is open; `display`, the display's connection can be
// waited on.
Wait plan_wait(uint64_t ns, bool sdl_waits, bool joysticks, bool display);

class EventWait {
 public:
  // What the window's video driver allows.
  void open(SDL_Window* window);
  // How it would sleep `ns` now.
  Wait plan(uint64_t ns) const;
  // Sleeps `ns`, or less when input comes.
  void wait(uint64_t ns) const;

 private:
  bool sdl_waits_ = false;
  int display_ = -1;  // the display connection's descriptor
};

}  // namespace host
