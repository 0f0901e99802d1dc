// How the window host sleeps: SDL's wait where it sleeps until an event,
// and never SDL's wait while a joystick is open, since SDL then looks for
// events every millisecond.
#if defined(PORUTANGA_HAVE_SDL)

#include "host/window/event_wait.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;

TEST(EventWait, TheWayToSleepForEachDriverAndJoystick) {
  struct Case {
    uint64_t ns;
    bool sdl_waits, joysticks, display;
    WaitKind kind;
    uint64_t slept;
  };
  const Case cases[] = {
      // SDL's wait, in whole milliseconds rounded up.
      {17 * kMs + 300, true, false, true, WaitKind::kSdl, 18 * kMs},
      {250 * kMs, true, false, false, WaitKind::kSdl, 250 * kMs},
      // Under a millisecond, or a driver whose wait would look every
      // millisecond: a plain sleep.
      {kMs - 1, true, false, true, WaitKind::kSleep, kMs - 1},
      {60 * kMs, false, false, false, WaitKind::kSleep, 60 * kMs},
      // A joystick open: the display's connection, or a sleep, at most
      // kPadPoll at a time, so that SDL reads the pads.
      {250 * kMs, true, true, true, WaitKind::kDisplay, kPadPoll},
      {5 * kMs, true, true, true, WaitKind::kDisplay, 5 * kMs},
      {250 * kMs, true, true, false, WaitKind::kSleep, kPadPoll},
      {60 * kMs, false, true, false, WaitKind::kSleep, kPadPoll},
  };
  for (const Case& c : cases) {
    const Wait wait = plan_wait(c.ns, c.sdl_waits, c.joysticks, c.display);
    EXPECT_EQ(wait.kind, c.kind) << c.ns << " " << c.sdl_waits << c.joysticks << c.display;
    EXPECT_EQ(wait.ns, c.slept) << c.ns << " " << c.sdl_waits << c.joysticks << c.display;
  }
}

TEST(EventWait, AGamepadPluggedInShortensTheSleep) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  EventWait waits;
  waits.open(nullptr);  // no window: no driver to wait on
  EXPECT_EQ(waits.plan(200 * kMs).ns, 200 * kMs);
  const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(pad, 0) << SDL_GetError();
  EXPECT_EQ(waits.plan(200 * kMs).ns, kPadPoll);
  SDL_JoystickDetachVirtual(pad);
  EXPECT_EQ(waits.plan(200 * kMs).ns, 200 * kMs);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace host

#endif
