// The window's wait on the program's last screen, shown as lit_screen shows
// it, before the window closes.
#pragma once

#include <SDL.h>

#include <functional>

#include "host/render/lit_screen.hpp"
#include "host/window/picture.hpp"
#include "machine/screen.hpp"

namespace host {

// How long the last screen stays when the program has ended by itself.
constexpr int kLastScreenMs = 2000;

// Shows the program's last screen (`screen`, as lit_screen shows it) for
// kLastScreenMs, or until a key, a click, a gamepad's button or the window
// is closed; the window's own events (resized, uncovered) go to `window`.
void wait_on_last_screen(WindowPicture& picture, const pc98::Screen& screen,
                         const std::function<void(const SDL_WindowEvent&)>& window);

}  // namespace host
