/*
 * Joins two tables by a shared text, the name of a key's place: the list here pairs RETROK_* codes
 * with names, and key_places() pairs names with PC-9801 codes. The join is made once, on first
 * use, and kept both as an array to look a code up in and as a list of the codes that found a key.
 * The gamepad half is a plain switch that shares nothing with it.
 */
#include "host/libretro/input.hpp"

#include <libretro.h>

#include <array>
#include <cstring>
#include <vector>

#include "host/common/key_places.hpp"

namespace host::libretro {

namespace {

// The name is compared as text, so it must match the key table's spelling exactly; one that
// matches no row leaves its key unmapped, without an error.
struct RetroKey {
  unsigned retrok;
  const char* place;  // KeyboardEvent.code: the key table's name for the place
};

// Each frontend key by where it lies on the keyboard.
constexpr RetroKey kRetroKeys[] = {
    {RETROK_ESCAPE, "Escape"},
    {RETROK_1, "Digit1"},
    {RETROK_2, "Digit2"},
    {RETROK_3, "Digit3"},
    {RETROK_4, "Digit4"},
    {RETROK_5, "Digit5"},
    {RETROK_6, "Digit6"},
    {RETROK_7, "Digit7"},
    {RETROK_8, "Digit8"},
    {RETROK_9, "Digit9"},
    {RETROK_0, "Digit0"},
    {RETROK_MINUS, "Minus"},
    {RETROK_EQUALS, "Equal"},
    {RETROK_BACKQUOTE, "Backquote"},
    {RETROK_BACKSPACE, "Backspace"},
    {RETROK_TAB, "Tab"},
    {RETROK_q, "KeyQ"},
    {RETROK_w, "KeyW"},
    {RETROK_e, "KeyE"},
    {RETROK_r, "KeyR"},
    {RETROK_t, "KeyT"},
    {RETROK_y, "KeyY"},
    {RETROK_u, "KeyU"},
    {RETROK_i, "KeyI"},
    {RETROK_o, "KeyO"},
    {RETROK_p, "KeyP"},
    {RETROK_LEFTBRACKET, "BracketLeft"},
    {RETROK_RIGHTBRACKET, "BracketRight"},
    {RETROK_RETURN, "Enter"},
    {RETROK_KP_ENTER, "NumpadEnter"},
    {RETROK_a, "KeyA"},
    {RETROK_s, "KeyS"},
    {RETROK_d, "KeyD"},
    {RETROK_f, "KeyF"},
    {RETROK_g, "KeyG"},
    {RETROK_h, "KeyH"},
    {RETROK_j, "KeyJ"},
    {RETROK_k, "KeyK"},
    {RETROK_l, "KeyL"},
    {RETROK_SEMICOLON, "Semicolon"},
    {RETROK_QUOTE, "Quote"},
    {RETROK_BACKSLASH, "Backslash"},
    {RETROK_z, "KeyZ"},
    {RETROK_x, "KeyX"},
    {RETROK_c, "KeyC"},
    {RETROK_v, "KeyV"},
    {RETROK_b, "KeyB"},
    {RETROK_n, "KeyN"},
    {RETROK_m, "KeyM"},
    {RETROK_COMMA, "Comma"},
    {RETROK_PERIOD, "Period"},
    {RETROK_SLASH, "Slash"},
    {RETROK_OEM_102, "IntlRo"},
    {RETROK_SPACE, "Space"},
    {RETROK_RALT, "AltRight"},
    {RETROK_MENU, "ContextMenu"},
    {RETROK_PAGEDOWN, "PageDown"},
    {RETROK_PAGEUP, "PageUp"},
    {RETROK_INSERT, "Insert"},
    {RETROK_DELETE, "Delete"},
    {RETROK_UP, "ArrowUp"},
    {RETROK_LEFT, "ArrowLeft"},
    {RETROK_RIGHT, "ArrowRight"},
    {RETROK_DOWN, "ArrowDown"},
    {RETROK_HOME, "Home"},
    {RETROK_END, "End"},
    {RETROK_KP_MINUS, "NumpadSubtract"},
    {RETROK_KP_DIVIDE, "NumpadDivide"},
    {RETROK_KP7, "Numpad7"},
    {RETROK_KP8, "Numpad8"},
    {RETROK_KP9, "Numpad9"},
    {RETROK_KP_MULTIPLY, "NumpadMultiply"},
    {RETROK_KP4, "Numpad4"},
    {RETROK_KP5, "Numpad5"},
    {RETROK_KP6, "Numpad6"},
    {RETROK_KP_PLUS, "NumpadAdd"},
    {RETROK_KP1, "Numpad1"},
    {RETROK_KP2, "Numpad2"},
    {RETROK_KP3, "Numpad3"},
    {RETROK_KP_EQUALS, "NumpadEqual"},
    {RETROK_KP0, "Numpad0"},
    {RETROK_KP_PERIOD, "NumpadDecimal"},
    {RETROK_LALT, "AltLeft"},
    {RETROK_PAUSE, "Pause"},
    {RETROK_PRINT, "PrintScreen"},
    {RETROK_F1, "F1"},
    {RETROK_F2, "F2"},
    {RETROK_F3, "F3"},
    {RETROK_F4, "F4"},
    {RETROK_F5, "F5"},
    {RETROK_F6, "F6"},
    {RETROK_F7, "F7"},
    {RETROK_F8, "F8"},
    {RETROK_F9, "F9"},
    {RETROK_F10, "F10"},
    {RETROK_LSHIFT, "ShiftLeft"},
    {RETROK_RSHIFT, "ShiftRight"},
    {RETROK_CAPSLOCK, "CapsLock"},
    {RETROK_RCTRL, "ControlRight"},
    {RETROK_LCTRL, "ControlLeft"},
};

struct Mapped {
  std::vector<unsigned> retroks;
  std::array<int, RETROK_LAST> key{};  // -1: none
};

// The static is built on the first call, by one thread even if several arrive together, and later
// calls get the same table.
const Mapped& mapped() {
  static const Mapped table = [] {
    Mapped m;
    // 0 can be a key code, so empty slots need a value outside the range of codes.
    m.key.fill(-1);
    for (const RetroKey& k : kRetroKeys) {
      for (const KeyPlace& place : key_places()) {
        // A row may have no web name, and strcmp must not be given null. The first matching row
        // wins, and the break keeps a code from entering retroks twice: RETROK_ESCAPE takes the
        // code of the first row named "Escape".
        if (place.web != nullptr && std::strcmp(place.web, k.place) == 0) {
          m.key[k.retrok] = place.code;
          m.retroks.push_back(k.retrok);
          break;
        }
      }
    }
    return m;
  }();
  return table;
}

}  // namespace

std::optional<unsigned> retropad_button(PadInput input) {
  // The lettered buttons are matched by letter, not by where they sit on the pad.
  switch (input) {
    case PadInput::kA:
      return RETRO_DEVICE_ID_JOYPAD_A;
    case PadInput::kB:
      return RETRO_DEVICE_ID_JOYPAD_B;
    case PadInput::kY:
      return RETRO_DEVICE_ID_JOYPAD_Y;
    case PadInput::kStart:
      return RETRO_DEVICE_ID_JOYPAD_START;
    case PadInput::kBack:
      return RETRO_DEVICE_ID_JOYPAD_SELECT;
    case PadInput::kDpadDown:
      return RETRO_DEVICE_ID_JOYPAD_DOWN;
    case PadInput::kRightTrigger:
      return RETRO_DEVICE_ID_JOYPAD_R2;
    case PadInput::kLeftStickDown:
      return std::nullopt;
  }
  // Reached by a value that no case names, which then counts as having no button.
  return std::nullopt;
}

std::optional<uint8_t> key_of_retrok(unsigned retrok) {
  // Must come before the lookup, since the array ends at RETROK_LAST.
  if (retrok >= RETROK_LAST) return std::nullopt;
  const int key = mapped().key[retrok];
  if (key < 0) return std::nullopt;
  return static_cast<uint8_t>(key);
}

// The span points into the static table, so callers may keep it; the codes come in the order of
// kRetroKeys.
std::span<const unsigned> mapped_retroks() { return mapped().retroks; }

}  // namespace host::libretro
