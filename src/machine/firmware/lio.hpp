// The graphics ROM (LIO) of the PC-9801: its entry table at F990h and the
// drawing services behind it, entered through vectors A0h..AFh and CEh.
#pragma once

#include <cstdint>

#include "machine/units.hpp"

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
constexpr int kLioTableServices = 16;  // A0h..AFh; CEh has its own slot

// Where the entries lie inside the ROM segment: A0h + i at kLioEntryBase +
// kLioEntryStride * i, CEh at kLioEntryGcopy.
constexpr uint16_t kLioEntryBase = 0x0100;
constexpr uint16_t kLioEntryStride = 0x0010;
constexpr uint16_t kLioEntryGcopy = 0x0200;

// Results in AH.
constexpr uint8_t kLioOk = 0x00;
constexpr uint8_t kLioBadCall = 0x05;

// A colour byte that stands for the current default colour; in GVIEW's
// fill and border fields it means "none".
constexpr uint8_t kLioDefaultColour = 0xFF;
// A GSCREEN byte that leaves its setting as it is.
constexpr uint8_t kLioUnchanged = 0xFF;
constexpr uint8_t kLioMode640x400Colour = 3;

// GLINE's type byte.
constexpr uint8_t kLioLine = 0;
constexpr uint8_t kLioBox = 1;
constexpr uint8_t kLioBoxFill = 2;

// The ROM's own state, kept in the caller's work area at DS:kLioWorkState
// (DS:0 holds the parameter block, which never reaches this far):
//   +00h word  kLioSignature once GINIT has run
//   +02h word  view x1     +04h word view y1
//   +06h word  view x2     +08h word view y2   (inclusive, on screen)
//   +0Ah byte  foreground  +0Bh byte background  +0Ch byte border colour
//   +0Dh byte  screen mode +0Eh byte active page  +0Fh byte display (0/1)
constexpr uint16_t kLioWorkState = 0x0100;
constexpr uint16_t kLioWorkStateBytes = 0x0010;
constexpr uint16_t kLioSignature = 0x494C;  // "LI"

// Machine time that the services take.
namespace cost {
constexpr uint64_t kLioCall = 40 * kNanosPerMicro;  // entry, checks, return
constexpr uint64_t kLioInit = 1 * kNanosPerMilli;   // GINIT as a whole
constexpr uint64_t kLioDot = 1 * kNanosPerMicro;    // one dot of a line or outline
// Filling or moving: 0.3125 us for each VRAM byte touched in each plane, so
// that the whole screen (3 x 32000 bytes) takes 30 ms.
constexpr uint64_t lio_plane_bytes(uint64_t bytes) { return bytes * 625 / 2; }
}  // namespace cost

// Writes the ROM's entry table into F990h and registers a service at each
// entry. The vectors themselves are the program's business.
void install_lio_rom(Machine& machine);

}  // namespace pc98
