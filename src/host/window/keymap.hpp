// The PC keyboard as the PC-9801's key matrix, by physical key (SDL
// scancodes), so that every key keeps its place and its key group: the
// game's "alone in its group" tests see exactly the neighbours a PC-9801
// keyboard would have held.
//
// XFER (35h) is on 変換 (INTERNATIONAL4) on Japanese keyboards, on Right Alt
// everywhere, and on the Menu (Application) key, which means nothing on a
// PC-9801. NFER (51h) is on 無変換 and Left Alt.
//
// A few keys belong to the host and touch no PC-9801 key: F11 switches
// full screen, F12 takes a screenshot, Scroll Lock switches the machine off.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace host {

// The PC-9801 key code of a host key, or nothing for a key with no place.
std::optional<uint8_t> pc98_key(SDL_Scancode scancode);

enum class HostAction { None, ToggleFullscreen, Screenshot, PowerOff };

constexpr SDL_Scancode kFullscreenKey = SDL_SCANCODE_F11;
constexpr SDL_Scancode kScreenshotKey = SDL_SCANCODE_F12;
constexpr SDL_Scancode kPowerOffKey = SDL_SCANCODE_SCROLLLOCK;

HostAction host_action(SDL_Scancode scancode);

}  // namespace host
