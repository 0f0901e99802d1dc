#include "host/window/event_wait.hpp"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace host {

Wait plan_wait(uint64_t ns, bool sdl_waits, bool joysticks, bool display) {
  if (!joysticks) {
    // SDL counts whole milliseconds: rounded up, not to wake a second time
    // for the rest. Elsewhere its wait would look every millisecond; a key
    // waits at most one sleep.
    if (sdl_waits && ns >= pc98::kNanosPerMilli) {
      const uint64_t ms = (ns + pc98::kNanosPerMilli - 1) / pc98::kNanosPerMilli;
      return {WaitKind::kSdl, ms * pc98::kNanosPerMilli};
    }
    return {WaitKind::kSleep, ns};
  }
  return {display ? WaitKind::kDisplay : WaitKind::kSleep, std::min(ns, kPadPoll)};
}

void EventWait::open(SDL_Window* window) {
  // The drivers whose event wait sleeps until an event comes.
  const char* driver = SDL_GetCurrentVideoDriver();
  sdl_waits_ = false;
  for (const char* waiting : {"x11", "wayland", "windows", "cocoa"}) {
    if (driver != nullptr && std::strcmp(driver, waiting) == 0) sdl_waits_ = true;
  }
  display_ = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr) {
    display_ = ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
}

Wait EventWait::plan(uint64_t ns) const {
  return plan_wait(ns, sdl_waits_, SDL_NumJoysticks() > 0, display_ >= 0);
}

void EventWait::wait(uint64_t ns) const {
  const Wait plan = this->plan(ns);
  switch (plan.kind) {
    case WaitKind::kSdl:
      SDL_WaitEventTimeout(nullptr, static_cast<int>(plan.ns / pc98::kNanosPerMilli));
      return;
    case WaitKind::kDisplay: {
      struct pollfd fd = {display_, POLLIN, 0};
      const timespec limit = {static_cast<time_t>(plan.ns / pc98::kNanosPerSecond),
                              static_cast<long>(plan.ns % pc98::kNanosPerSecond)};
      ::ppoll(&fd, 1, &limit, nullptr);
      return;
    }
    case WaitKind::kSleep:
      std::this_thread::sleep_for(std::chrono::nanoseconds(plan.ns));
      return;
  }
}

}  // namespace host
