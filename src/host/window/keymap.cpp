/*
 * Sorts SDL scancodes into PC-9801 key codes and actions of the window itself. The table behind
 * pc98_key is filled from key_places() at the first lookup and leaves out what host_action claims,
 * so no scancode gives both.
 */
#include "host/window/keymap.hpp"

#include <array>

#include "host/common/key_places.hpp"

namespace host {

namespace {

constexpr uint8_t kNoKey = 0xFF;

// SDL numbers its scancodes by the USB usage of the key.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_LCTRL == 224);

const std::array<uint8_t, SDL_NUM_SCANCODES>& table() {
  static const auto built = [] {
    std::array<uint8_t, SDL_NUM_SCANCODES> codes{};
    codes.fill(kNoKey);
    for (const KeyPlace& place : key_places()) {
      // The window's own keys press no PC-9801 key.
      if (place.usb == 0 || place.usb >= SDL_NUM_SCANCODES) continue;
      if (host_action(static_cast<SDL_Scancode>(place.usb)) != HostAction::None) continue;
      // Indexed by USB usage: a place with usb 4 answers for SDL_SCANCODE_A. A later place with
      // the same usage replaces an earlier one.
      codes[place.usb] = place.code;
    }
    return codes;
  }();
  return built;
}

}  // namespace

std::optional<uint8_t> pc98_key(SDL_Scancode scancode) {
  // Checked before the cast, as the scancode becomes an index into the table.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return std::nullopt;
  uint8_t code = table()[static_cast<size_t>(scancode)];
  if (code == kNoKey) return std::nullopt;
  return code;
}

// A scancode given a case here also loses its PC-9801 key in table().
HostAction host_action(SDL_Scancode scancode) {
  switch (scancode) {
    case kFullscreenKey:
      return HostAction::ToggleFullscreen;
    case kScreenshotKey:
      return HostAction::Screenshot;
    case kPowerOffKey:
      return HostAction::PowerOff;
    case kVolumeDownKey:
    case SDL_SCANCODE_VOLUMEDOWN:
      return HostAction::VolumeDown;
    case kVolumeUpKey:
    case SDL_SCANCODE_VOLUMEUP:
      return HostAction::VolumeUp;
    case kMuteKey:
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE:
      return HostAction::ToggleMute;
    default:
      return HostAction::None;
  }
}

}  // namespace host
