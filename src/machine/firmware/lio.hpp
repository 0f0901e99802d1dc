// The graphics ROM (LIO) of the PC-9801: its entry table at F990h and the
// drawing services behind it, entered through vectors A0h..AFh and CEh.
#pragma once

#include <cstdint>

namespace pc98 {

class Machine;

// LIO service numbers: vector A0h + i.
constexpr uint8_t kLioGinit = 0xA0;
constexpr uint8_t kLioGscreen = 0xA1;
constexpr uint8_t kLioGview = 0xA2;
constexpr uint8_t kLioGcolor1 = 0xA3;
constexpr uint8_t kLioGcolor2 = 0xA4;
constexpr uint8_t kLioGcls = 0xA5;
constexpr uint8_t kLioGpset = 0xA6;
constexpr uint8_t kLioGline = 0xA7;
constexpr uint8_t kLioGcircle = 0xA8;
constexpr uint8_t kLioGpaint1 = 0xA9;
constexpr uint8_t kLioGpaint2 = 0xAA;
constexpr uint8_t kLioGget = 0xAB;
constexpr uint8_t kLioGput1 = 0xAC;
constexpr uint8_t kLioGput2 = 0xAD;
constexpr uint8_t kLioGroll = 0xAE;
constexpr uint8_t kLioGpoint2 = 0xAF;
constexpr uint8_t kLioGcopy = 0xCE;

// Writes the ROM's entry table into F990h and registers a service at each
// entry. The vectors themselves are the program's business.
void install_lio_rom(Machine& machine);

}  // namespace pc98
