#include "host/window/last_screen.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "host/window/close_signals.hpp"

namespace host {

namespace {

// How often the wait looks whether a signal asked the window to close.
constexpr int64_t kSignalLookMs = 100;

}  // namespace

void wait_on_last_screen(WindowPicture& picture, const pc98::Screen& screen,
                         const std::function<void(const SDL_WindowEvent&)>& window) {
  // The farewell is on the machine's screen, but the retrace that would
  // have shown it may not have come before the program ended.
  picture.redraw(lit_screen(screen));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kLastScreenMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // SIGINT or SIGTERM, as a click; SDL's wait goes on through a signal, so
    // it waits a little at a time.
    if (left.count() <= 0 || close_asked()) return;
    SDL_Event event;
    const int wait = static_cast<int>(std::min<int64_t>(left.count(), kSignalLookMs));
    if (SDL_WaitEventTimeout(&event, wait) == 0) continue;
    switch (event.type) {
      case SDL_QUIT:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_CONTROLLERBUTTONDOWN:
        return;
      case SDL_KEYDOWN:
        if (event.key.repeat == 0) return;
        break;
      case SDL_WINDOWEVENT:
        window(event.window);
        break;
      default:
        break;
    }
  }
}

}  // namespace host
