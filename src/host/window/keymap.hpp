// The PC keyboard as the PC-9801's key matrix by SDL scancode, from the
// hosts' one key table (host/common/key_places.hpp).
//
// A few keys belong to the host and touch no PC-9801 key: F11 switches
// full screen, F12 takes a screenshot, Scroll Lock switches the machine off,
// − and + on the numeric pad (the PC-9801's keypad group 8 and 9 keys,
// which the game never reads) turn the sound down and up, and * on it
// (group 8 too) switches the sound off and on, as the keyboard's own
// volume and mute keys do when the desktop lets them through.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace host {

// The PC-9801 key code of a host key, or nothing for a key with no place.
std::optional<uint8_t> pc98_key(SDL_Scancode scancode);

enum class HostAction {
  None,
  ToggleFullscreen,
  Screenshot,
  PowerOff,
  VolumeDown,
  VolumeUp,
  ToggleMute
};

constexpr SDL_Scancode kFullscreenKey = SDL_SCANCODE_F11;
constexpr SDL_Scancode kScreenshotKey = SDL_SCANCODE_F12;
constexpr SDL_Scancode kPowerOffKey = SDL_SCANCODE_SCROLLLOCK;
constexpr SDL_Scancode kVolumeDownKey = SDL_SCANCODE_KP_MINUS;
constexpr SDL_Scancode kVolumeUpKey = SDL_SCANCODE_KP_PLUS;
constexpr SDL_Scancode kMuteKey = SDL_SCANCODE_KP_MULTIPLY;
constexpr int kVolumeStep = 10;

HostAction host_action(SDL_Scancode scancode);

}  // namespace host
