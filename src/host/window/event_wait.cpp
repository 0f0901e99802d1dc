#include "host/window/event_wait.hpp"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/run/pacer.hpp"

namespace host {

Wait plan_wait(uint64_t ns, const WaitScene& scene) {
  if (scene.display && !scene.joysticks) return {WaitKind::kDisplay, ns};
  if (!scene.joysticks) {
    // SDL counts whole milliseconds: rounded up, not to wake a second time
    // for the rest. Elsewhere its wait would look every millisecond; a key
    // waits at most one sleep.
    if (scene.sdl_waits && ns >= pc98::kNanosPerMilli) {
      const uint64_t ms = (ns + pc98::kNanosPerMilli - 1) / pc98::kNanosPerMilli;
      return {WaitKind::kSdl, ms * pc98::kNanosPerMilli};
    }
    return {WaitKind::kSleep, ns};
  }
  const WaitKind kind = scene.display ? WaitKind::kDisplay : WaitKind::kSleep;
  if (!scene.pads_watched) return {kind, std::min(ns, kPadPoll)};
  if (scene.pads_resting > 0) return {kind, std::min({ns, scene.pads_resting, kPadPoll})};
  // Without the display's connection (Wayland) the keyboard is read only
  // at a wake: the pads wake the host at once, but it sleeps no longer.
  return {kind, std::min(ns, scene.display ? kPadWatchCap : kPadPoll), true};
}

bool pump_needed(const PumpScene& scene) {
  if (scene.missed || scene.woken || scene.queued) return true;
  if (scene.since_pump >= (scene.joysticks ? kPadWatchCap : kSdlPumpGap)) return true;
  // A focus change the display gave is told at the first pump this long
  // after it.
  return scene.since_display < scene.since_pump + kSdlFocusDelay;
}

Woken wait_on(int display, PadWatch* pads, uint64_t ns) {
  std::vector<pollfd> fds;
  if (display >= 0) fds.push_back(pollfd{display, POLLIN, 0});
  if (pads != nullptr) pads->descriptors(fds);
  const timespec limit = {static_cast<time_t>(ns / pc98::kNanosPerSecond),
                          static_cast<long>(ns % pc98::kNanosPerSecond)};
  const int ready = ::ppoll(fds.data(), fds.size(), &limit, nullptr);
  if (ready < 0) return errno == EINTR ? Woken::kSignal : Woken::kTime;
  if (ready == 0) return Woken::kTime;
  const size_t first_pad = display >= 0 ? 1 : 0;
  if (pads != nullptr && pads->settle(fds.data() + first_pad, fds.size() - first_pad))
    return Woken::kPad;
  return display >= 0 && fds[0].revents != 0 ? Woken::kDisplay : Woken::kTime;
}

void EventWait::open(SDL_Window* window, PadWatch* pads) {
  // The drivers whose event wait sleeps until an event comes.
  const char* driver = SDL_GetCurrentVideoDriver();
  sdl_waits_ = false;
  for (const char* waiting : {"x11", "wayland", "windows", "cocoa"}) {
    if (driver != nullptr && std::strcmp(driver, waiting) == 0) sdl_waits_ = true;
  }
  // The drivers that only draw into memory, for tests and benchmarks, have
  // no input but what is pushed into SDL's queue.
  has_input_ = true;
  for (const char* memory : {"offscreen", "dummy"}) {
    if (driver != nullptr && std::strcmp(driver, memory) == 0) has_input_ = false;
  }
  missed_ = true;
  woken_ = Woken::kDisplay;
  pumped_at_ = 0;
  display_at_ = 0;
  display_ = -1;
  connection_ = nullptr;
  pads_ = pads;
  rest_until_ = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr) {
    connection_ = info.info.x11.display;
    display_ = ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
}

Wait EventWait::plan(uint64_t ns) const {
  WaitScene scene;
  scene.sdl_waits = sdl_waits_;
  scene.joysticks = SDL_NumJoysticks() > 0;
  scene.display = display_ >= 0;
  scene.pads_watched = pads_ != nullptr && pads_->all_watched();
  if (rest_until_ != 0) {
    const uint64_t now = Pacer::monotonic_ns();
    scene.pads_resting = rest_until_ > now ? rest_until_ - now : 0;
  }
  return plan_wait(ns, scene);
}

void EventWait::wait(uint64_t ns) {
  const Wait plan = this->plan(ns);
  const bool joysticks = SDL_NumJoysticks() > 0;
  // What SDL reads that this wait does not watch: the driver's input
  // without its connection (SDL's own wait takes it in and leaves it in
  // the queue), pads whose nodes are left alone.
  missed_ = (has_input_ && plan.kind != WaitKind::kDisplay) || (joysticks && !plan.pads);
  Woken woken = Woken::kTime;
  switch (plan.kind) {
    case WaitKind::kSdl:
      SDL_WaitEventTimeout(nullptr, static_cast<int>(plan.ns / pc98::kNanosPerMilli));
      return;
    case WaitKind::kDisplay:
#if defined(SDL_VIDEO_DRIVER_X11)
      // Events Xlib has read in already (with a reply) are not waited for.
      if (QLength(static_cast<Display*>(connection_)) > 0) return;
#endif
      woken = wait_on(display_, plan.pads ? pads_ : nullptr, plan.ns);
      break;
    case WaitKind::kSleep:
      if (plan.pads) {
        woken = wait_on(-1, pads_, plan.ns);
      } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(plan.ns));
      }
      break;
  }
  woken_ = woken;
  if (woken == Woken::kPad) rest_until_ = Pacer::monotonic_ns() + kPadRest;
}

PumpScene EventWait::pump_scene(uint64_t now) const {
  PumpScene scene;
  scene.missed = missed_;
  scene.woken = woken_ != Woken::kTime;
#if defined(SDL_VIDEO_DRIVER_X11)
  scene.queued = connection_ != nullptr && QLength(static_cast<Display*>(connection_)) > 0;
#endif
  scene.joysticks = SDL_NumJoysticks() > 0;
  scene.since_pump = now - pumped_at_;
  scene.since_display = now - display_at_;
  return scene;
}

void EventWait::take_in() {
  const uint64_t now = Pacer::monotonic_ns();
  const PumpScene scene = pump_scene(now);
  if (!pump_needed(scene)) return;
  if (display_ >= 0 && (woken_ == Woken::kDisplay || scene.queued)) display_at_ = now;
  SDL_PumpEvents();
  pumped_at_ = now;
  // Until the next wait says otherwise, SDL has had all there was.
  missed_ = false;
  woken_ = Woken::kTime;
}

}  // namespace host
