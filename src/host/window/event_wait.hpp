// How the window host sleeps until its next wake, woken at once by the
// player's input where it can be, and when it takes SDL's events in.
//
// Where the display's connection can be had (X11) the host polls it
// itself: SDL's wait takes in SDL's events three times at every wake and
// asks the connection for more a dozen times, while the host's own pass
// over the events just before it is enough (5 % of the processor of the
// flight in a window on X).
//
// That pass pumps SDL's events only where something can have come for SDL
// since the last one (pump_needed): on X, SDL's pump reads the connection
// four times and polls two device monitors even when the wait has just
// said there is nothing to read, and the flight has some 600 wakes. Where
// the last wait watched all that SDL reads and was not woken, and Xlib
// holds no events it read in already (an update of the window reads its
// reply, and what came before it), the pass takes only what is in SDL's
// queue: what SDL sent itself, or another thread pushed. SDL's own clocks
// are kept by pumping at least every kSdlPumpGap, and at every wake until
// a focus change the display gave has had its delay.
//
// SDL's own wait sleeps on the display until an event comes, but only
// while no joystick is open: with one (a gamepad plugged in) SDL 2 looks
// for events every millisecond instead, a thousand wakes a second. SDL
// reads a gamepad only when asked, so the host sleeps on the pads' device
// nodes too (pad_watch.hpp) and SDL reads the pads at the wake. Where a
// pad's node cannot be watched, the host sleeps at most kPadPoll at a time
// and SDL reads the pads at each wake, while the keyboard still wakes it at
// once through the display's connection (X11) where that can be had.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/window/pad_watch.hpp"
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
  bool pads = false;  // the pads' nodes wake it too
};

// The longest a gamepad's button waits to be seen where its node is not
// watched (a little under a PC-9801 frame).
constexpr uint64_t kPadPoll = 16 * pc98::kNanosPerMilli;
// The longest the host sleeps with every pad's node watched. SDL may read a
// pad through more than the node it names (a second interface, its motion
// sensors, a driver of its own), which nothing here wakes for: input from
// there is still seen within this.
constexpr uint64_t kPadWatchCap = 100 * pc98::kNanosPerMilli;
// After a pad's node woke the host, the nodes are left alone this long.
// Some pads send reports all the time, held or not (hundreds a second over
// hidraw): they then wake the host no more often than kPadPoll did, and
// a button is still seen within it.
constexpr uint64_t kPadRest = kPadPoll;

// What the host can sleep on now.
struct WaitScene {
  bool sdl_waits = false;     // SDL's wait sleeps on this video driver
  bool joysticks = false;     // one is open
  bool display = false;       // the display's connection can be waited on
  bool pads_watched = false;  // every open pad's node is watched
  uint64_t pads_resting = 0;  // how much longer the nodes are left alone (kPadRest)
};

// How to sleep `ns` in `scene`.
Wait plan_wait(uint64_t ns, const WaitScene& scene);

enum class Woken {
  kTime,     // the time was up
  kSignal,   // a signal came (close_signals.hpp: SIGINT and SIGTERM close the window)
  kDisplay,  // the display's connection has something to read
  kPad,      // a pad's node had input, or failed (then no longer watched)
};

// SDL does some of its work only when its events are pumped: it finds a
// pad plugged in, keeps the screensaver off, ends a window's flashing. The
// host pumps at least this often, or kPadWatchCap with a pad open (input
// SDL reads from a node it does not name).
constexpr uint64_t kSdlPumpGap = 250 * pc98::kNanosPerMilli;
// SDL on X tells of a window's focus 200 ms after the display does, at a
// pump: after the display had something, every wake pumps until one has
// come this long after it (a margin for SDL's millisecond clock).
constexpr uint64_t kSdlFocusDelay = 210 * pc98::kNanosPerMilli;

// What the host knows at a wake of what can have come for SDL.
struct PumpScene {
  bool missed = true;          // the last wait could not have been woken by all SDL reads
  bool woken = true;           // it was woken (the display, a pad, a signal)
  bool queued = false;         // Xlib holds events it has read in already
  bool joysticks = false;      // one is open
  uint64_t since_pump = 0;     // since SDL last pumped
  uint64_t since_display = 0;  // since the display last had something for SDL
};

// Whether SDL must pump its events now.
bool pump_needed(const PumpScene& scene);

// Sleeps at most `ns` on the descriptor `display` (-1: none) and, given
// `pads`, the pads' nodes, whose input is then thrown away (SDL reads its
// own copy).
Woken wait_on(int display, PadWatch* pads, uint64_t ns);

class EventWait {
 public:
  // What the window's video driver allows; `pads`, the open pads' nodes
  // (nullptr: none watched).
  void open(SDL_Window* window, PadWatch* pads = nullptr);
  // How it would sleep `ns` now.
  Wait plan(uint64_t ns) const;
  // Sleeps `ns`, or less when input comes; right after SDL's events were
  // all taken in (take_in, then SDL_PeepEvents until none).
  void wait(uint64_t ns);
  // SDL's events in, pumped where pump_needed says; then SDL_PeepEvents
  // (SDL_GETEVENT) gives them out without pumping again, as SDL_PollEvent
  // would.
  void take_in();

 private:
  PumpScene pump_scene(uint64_t now) const;

  bool sdl_waits_ = false;
  bool has_input_ = true;       // the video driver has input of its own to pump
  int display_ = -1;            // the display connection's descriptor
  void* connection_ = nullptr;  // and the connection (X11's Display)
  PadWatch* pads_ = nullptr;
  uint64_t rest_until_ = 0;  // the pacer's clock, ns: the pads' nodes left alone until then
  // What the last wait saw (PumpScene), and when (the pacer's clock) SDL
  // last pumped and the display last had something for it.
  bool missed_ = true;
  Woken woken_ = Woken::kDisplay;
  uint64_t pumped_at_ = 0;
  uint64_t display_at_ = 0;
};

}  // namespace host
