// The window's title, as every window manager reads it. SDL writes the
// title twice on X11: as _NET_WM_NAME in UTF-8, which current window
// managers read, and as the legacy WM_NAME, typed STRING (Latin-1) but
// holding the title's UTF-8 bytes, which older window managers, xprop and
// taskbars that read only WM_NAME show as mojibake. The legacy name is
// written again here through Xlib, as Latin-1 where the title fits it and
// as COMPOUND_TEXT where it does not (ポルタンガ！), from the copy of
// libX11 SDL has loaded; elsewhere SDL's title is all there is.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

void set_window_title(SDL_Window* window, const std::string& title);

}  // namespace host
