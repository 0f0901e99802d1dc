#include "host/window/last_screen.hpp"

#include <chrono>

namespace host {

void wait_on_last_screen(WindowPicture& picture, const pc98::Screen& screen,
                         const std::function<void(const SDL_WindowEvent&)>& window) {
  // The farewell is on the machine's screen, but the retrace that would
  // have shown it may not have come before the program ended.
  picture.redraw(lit_screen(screen));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kLastScreenMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count())) == 0) continue;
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
