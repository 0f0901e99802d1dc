// The window on the desktop: made at its first size (first_window_size)
// inside the usable part of the display (less its panels and docks), so
// that its title bar and the whole picture are on the screen; resizable.
#pragma once

#include <SDL.h>

#include "host/common/player_settings.hpp"
#include "host/render/fit.hpp"

namespace host {

// The usable part of the display the window is on (or the first one).
Size usable_desktop(SDL_Window* window);

// A new window, shown, in full screen when `settings` says so; nullptr
// (SDL_GetError says why) when it cannot be made.
SDL_Window* make_window(const char* title, const PlayerSettings& settings);

// Once the window manager has framed the window its real decorations are
// known: a first window sized by this program takes the first size again
// with them (first_window_size), one of a size the player chose (kept in
// the settings file) keeps it as far as the desktop holds it, and either
// is moved so that the whole of it and its frame lie on the usable
// desktop. False when the frame is not known yet (none so far): to be
// called again at the window's next event.
bool keep_on_desktop(SDL_Window* window, const PlayerSettings& settings, bool chosen_size);

}  // namespace host
