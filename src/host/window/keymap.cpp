#include "host/window/keymap.hpp"

#include <array>

namespace host {

namespace {

struct Mapping {
  SDL_Scancode scancode;
  uint8_t code;
};

// By physical key; the PC-9801 codes are 8 x group + bit.
constexpr Mapping kMappings[] = {
    {SDL_SCANCODE_ESCAPE, 0x00},
    {SDL_SCANCODE_1, 0x01},
    {SDL_SCANCODE_2, 0x02},
    {SDL_SCANCODE_3, 0x03},
    {SDL_SCANCODE_4, 0x04},
    {SDL_SCANCODE_5, 0x05},
    {SDL_SCANCODE_6, 0x06},
    {SDL_SCANCODE_7, 0x07},
    {SDL_SCANCODE_8, 0x08},
    {SDL_SCANCODE_9, 0x09},
    {SDL_SCANCODE_0, 0x0A},
    {SDL_SCANCODE_MINUS, 0x0B},
    {SDL_SCANCODE_EQUALS, 0x0C},          // ^ on a Japanese keyboard
    {SDL_SCANCODE_GRAVE, 0x0D},           // ¥
    {SDL_SCANCODE_INTERNATIONAL3, 0x0D},  // the ¥ key of a Japanese keyboard
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},   // @
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},  // [
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_A, 0x1D},
    {SDL_SCANCODE_S, 0x1E},
    {SDL_SCANCODE_D, 0x1F},
    {SDL_SCANCODE_F, 0x20},
    {SDL_SCANCODE_G, 0x21},
    {SDL_SCANCODE_H, 0x22},
    {SDL_SCANCODE_J, 0x23},
    {SDL_SCANCODE_K, 0x24},
    {SDL_SCANCODE_L, 0x25},
    {SDL_SCANCODE_SEMICOLON, 0x26},
    {SDL_SCANCODE_APOSTROPHE, 0x27},  // :
    {SDL_SCANCODE_BACKSLASH, 0x28},   // ]
    {SDL_SCANCODE_Z, 0x29},
    {SDL_SCANCODE_X, 0x2A},
    {SDL_SCANCODE_C, 0x2B},
    {SDL_SCANCODE_V, 0x2C},
    {SDL_SCANCODE_B, 0x2D},
    {SDL_SCANCODE_N, 0x2E},
    {SDL_SCANCODE_M, 0x2F},
    {SDL_SCANCODE_COMMA, 0x30},
    {SDL_SCANCODE_PERIOD, 0x31},
    {SDL_SCANCODE_SLASH, 0x32},
    {SDL_SCANCODE_INTERNATIONAL1, 0x33},  // _
    {SDL_SCANCODE_SPACE, 0x34},
    {SDL_SCANCODE_INTERNATIONAL4, 0x35},  // 変換: XFER
    {SDL_SCANCODE_RALT, 0x35},
    {SDL_SCANCODE_APPLICATION, 0x35},
    {SDL_SCANCODE_PAGEDOWN, 0x36},  // ROLL UP
    {SDL_SCANCODE_PAGEUP, 0x37},    // ROLL DOWN
    {SDL_SCANCODE_INSERT, 0x38},
    {SDL_SCANCODE_DELETE, 0x39},
    {SDL_SCANCODE_UP, 0x3A},
    {SDL_SCANCODE_LEFT, 0x3B},
    {SDL_SCANCODE_RIGHT, 0x3C},
    {SDL_SCANCODE_DOWN, 0x3D},
    {SDL_SCANCODE_HOME, 0x3E},  // HOME/CLR
    {SDL_SCANCODE_END, 0x3F},   // HELP
    {SDL_SCANCODE_KP_MINUS, 0x40},
    {SDL_SCANCODE_KP_DIVIDE, 0x41},
    {SDL_SCANCODE_KP_7, 0x42},
    {SDL_SCANCODE_KP_8, 0x43},
    {SDL_SCANCODE_KP_9, 0x44},
    {SDL_SCANCODE_KP_MULTIPLY, 0x45},
    {SDL_SCANCODE_KP_4, 0x46},
    {SDL_SCANCODE_KP_5, 0x47},
    {SDL_SCANCODE_KP_6, 0x48},
    {SDL_SCANCODE_KP_PLUS, 0x49},
    {SDL_SCANCODE_KP_1, 0x4A},
    {SDL_SCANCODE_KP_2, 0x4B},
    {SDL_SCANCODE_KP_3, 0x4C},
    {SDL_SCANCODE_KP_EQUALS, 0x4D},
    {SDL_SCANCODE_KP_0, 0x4E},
    {SDL_SCANCODE_KP_COMMA, 0x4F},
    {SDL_SCANCODE_KP_PERIOD, 0x50},
    {SDL_SCANCODE_INTERNATIONAL5, 0x51},  // 無変換: NFER
    {SDL_SCANCODE_LALT, 0x51},
    {SDL_SCANCODE_PAUSE, 0x60},        // STOP
    {SDL_SCANCODE_PRINTSCREEN, 0x61},  // COPY
    {SDL_SCANCODE_F1, 0x62},
    {SDL_SCANCODE_F2, 0x63},
    {SDL_SCANCODE_F3, 0x64},
    {SDL_SCANCODE_F4, 0x65},
    {SDL_SCANCODE_F5, 0x66},
    {SDL_SCANCODE_F6, 0x67},
    {SDL_SCANCODE_F7, 0x68},
    {SDL_SCANCODE_F8, 0x69},
    {SDL_SCANCODE_F9, 0x6A},
    {SDL_SCANCODE_F10, 0x6B},
    {SDL_SCANCODE_LSHIFT, 0x70},
    {SDL_SCANCODE_RSHIFT, 0x70},
    {SDL_SCANCODE_CAPSLOCK, 0x71},
    {SDL_SCANCODE_RCTRL, 0x73},  // GRPH
    {SDL_SCANCODE_LCTRL, 0x74},
};

constexpr uint8_t kNoKey = 0xFF;

constexpr auto kTable = [] {
  std::array<uint8_t, SDL_NUM_SCANCODES> table{};
  for (uint8_t& code : table) code = kNoKey;
  for (const Mapping& m : kMappings) table[static_cast<size_t>(m.scancode)] = m.code;
  return table;
}();

}  // namespace

std::optional<uint8_t> pc98_key(SDL_Scancode scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return std::nullopt;
  uint8_t code = kTable[static_cast<size_t>(scancode)];
  if (code == kNoKey) return std::nullopt;
  return code;
}

HostAction host_action(SDL_Scancode scancode) {
  switch (scancode) {
    case kFullscreenKey:
      return HostAction::ToggleFullscreen;
    case kScreenshotKey:
      return HostAction::Screenshot;
    case kPowerOffKey:
      return HostAction::PowerOff;
    default:
      return HostAction::None;
  }
}

}  // namespace host
