// What the frontend's controllers hold, as the PC-9801's keys: the
// RetroPad through the gamepad table every host shares, the keyboard by
// physical key through the one key table (the frontend names its keys by
// their place on a US keyboard).
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

#include "host/common/gamepad_keys.hpp"
#include "host/common/keys.hpp"

namespace host::libretro {

using HeldKeys = std::bitset<kKeyCodeLimit>;

// The RetroPad's button for a gamepad input (RETRO_DEVICE_ID_JOYPAD_*),
// nothing for the analog stick.
std::optional<unsigned> retropad_button(PadInput input);

// The PC-9801 key of one of the frontend's keys (RETROK_*), if it has one.
std::optional<uint8_t> key_of_retrok(unsigned retrok);

// Every RETROK_* code that holds a PC-9801 key.
std::span<const unsigned> mapped_retroks();

}  // namespace host::libretro
